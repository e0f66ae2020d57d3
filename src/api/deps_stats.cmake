# The statistics messages of api.proto: the codec, and the schema's
# descriptors embedded at build time. Tests and benchmarks also get
# protoc's classes of the same schema as an independent check.
include(${CMAKE_SOURCE_DIR}/cmake/proto.cmake)
vyn_proto_descriptors(vyn_api_schema ROOT ${CMAKE_CURRENT_SOURCE_DIR} PROTOS api.proto
  FUNCTION vyn::api::ApiDescriptorSet)
list(APPEND VYN_API_DEPS vyn_codec vyn_api_schema)
if(VYN_TESTS OR VYN_BENCH)
  vyn_proto_cpp(vyn_api_schema_cpp ROOT ${CMAKE_CURRENT_SOURCE_DIR} PROTOS api.proto)
  find_package(ZLIB REQUIRED)
  list(APPEND VYN_API_TEST_DEPS vyn_api_schema_cpp vyn_codec_prototest ZLIB::ZLIB)
endif()
