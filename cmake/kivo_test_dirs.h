// Included first into every test source. KIVO_TEST_BINARY_DIR names a scratch folder of the test
// process, made on first use below the test's build folder and removed when the process ends, so
// that test cases running in parallel never share files.
#pragma once

const char* kivo_test_scratch_dir(const char* build_dir);
