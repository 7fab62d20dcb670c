#pragma once

// The exchange files of the open exams and the scratch files: every plain
// file of "Temp", then every file of the work folder matching "*info*.tst",
// "*spis*.tst" and "sinf*.tst" (letter case ignored, as the patterns always
// matched). Files that cannot be deleted are left.
void clearExchangeFiles();
