/*
 * Map the master-data page's print controls onto the strdyf and strptdy settings: the check box
 * only changes memory, while either radio button writes the file at once. syncPrintOptions sets
 * the controls from the settings and replays the click handler of each control whose state
 * changed.
 */
#include "print/print_options.h"

#include "core/TGlobal.h"

void cbdyClick(TGlobal &settings, bool checked)
{
    settings.strdyf = checked ? QStringLiteral("Y") : QStringLiteral("N");
}

void rrb1Click(TGlobal &settings, bool checked)
{
    settings.strptdy = checked ? QStringLiteral("Y") : QStringLiteral("N");
    settings.save();
}

void rrb2Click(TGlobal &settings, bool checked)
{
    settings.strptdy = checked ? QStringLiteral("N") : QStringLiteral("Y");
    settings.save();
}

void syncPrintOptions(TGlobal &settings, bool &cbdyChecked, bool &rrb1Checked)
{
    const bool direct = settings.strdyf == QLatin1String("Y");
    if (cbdyChecked != direct) {
        cbdyChecked = direct;
        cbdyClick(settings, direct);
    }
    const bool table = settings.strptdy == QLatin1String("Y");
    if (table && !rrb1Checked) {
        rrb1Checked = true;
        rrb1Click(settings, true);
    } else if (!table && rrb1Checked) {
        rrb1Checked = false;
        // rrb2Click with true stores "N", so any strptdy other than "Y" is normalised and saved
        // here.
        rrb2Click(settings, true);
    }
}
