# Dial with its optional plaintext fall-back, over the process-wide pool.
list(APPEND VYN_API_DEPS vyn_api_pool vyn_common_grpc_rpc vyn_common_log)
if(VYN_TESTS)
  list(APPEND VYN_API_TEST_DEPS vyn_common_grpc_grpctest)
endif()
