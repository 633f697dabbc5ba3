#pragma once

// The three tiers of table csszb ("第一档", "第二档", "第三档"): range start qs, range end js and
// unit price dj of each. The main window loads them and hands them to the entry fields model.
// No order between the values is assumed anywhere; a missing tier row is all zeros.
struct TTierValues {
    double qs1 = 0, js1 = 0, dj1 = 0;
    double qs2 = 0, js2 = 0, dj2 = 0;
    double qs3 = 0, js3 = 0, dj3 = 0; // js3 is kept for the master-data page; no split uses it
};
