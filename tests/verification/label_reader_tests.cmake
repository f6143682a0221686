# Read by CTest after GoogleTest's discovery: the reader's tests need no
# dense grid, and join the quick loop.
set_tests_properties(
  VerificationData.ATruncatedFileIsRefused VerificationData.AFileChangedUnderItsClosingLineIsRefused
  Blake2b.AgreesWithAnotherImplementation ReportText.NumbersReadBackAsStdToCharsWritesThem
  PROPERTIES LABELS quick)
