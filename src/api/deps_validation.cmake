# The identifier checks. Their tests also check the IDs of the test-data
# generator.
list(APPEND VYN_API_TEST_DEPS vyn_utils_random)
