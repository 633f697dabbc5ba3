#pragma once

class QApplication;

// Look and language of the program: Fusion style, the Chinese faces ("宋体" mapped to the
// installed Song face), Qt's own Chinese texts for standard buttons.
void setupApplicationLook(QApplication &app);
