#pragma once

class QApplication;

// Look and language of the program: Fusion style, one CJK face with matching digits for the
// whole interface ("宋体" of the templates mapped to the installed Song face for printing),
// Qt's own Chinese texts for standard buttons.
void setupApplicationLook(QApplication &app);
