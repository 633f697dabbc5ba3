#pragma once

class TGlobal;

// The print options of the master-data page (group "收据标题设置"). The page hosts the check
// box cbdy and the radio buttons rrb1/rrb2 and calls these on their clicks.

// cbdy "在单据录入时点新增保存按钮直接打印单据": strdyf "Y" when checked, "N" when not. Kept in
// memory; the settings file gets it at program end.
void cbdyClick(TGlobal &settings, bool checked);
// rrb1 "启用表格打印": strptdy "Y" when rrb1 is checked, else "N"; writes the settings file at
// once (TIniWriteError propagates to the default error display).
void rrb1Click(TGlobal &settings, bool checked);
// rrb2 "启用套打打印": strptdy "N" when rrb2 is checked, else "Y"; writes the file at once.
void rrb2Click(TGlobal &settings, bool checked);

// When the page is shown: cbdy becomes checked exactly when strdyf is "Y"; rrb1 becomes the
// selected button when strptdy is "Y", rrb2 otherwise. A control whose state changes runs its
// click handling as if clicked (a radio button only when it becomes selected), so a hand-edited
// strptdy such as "X" turns into "N" and is written to the file right here.
// In: the controls' current states; out: the states to show (set them without signals).
void syncPrintOptions(TGlobal &settings, bool &cbdyChecked, bool &rrb1Checked);
