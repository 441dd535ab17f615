// libFuzzer entry: arbitrary bytes as a bill to import (CSV or XLSX), and as a workbook's sheet.
#include "fuzz/fuzz_checks.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::checkBills(data, size);
    return 0;
}
