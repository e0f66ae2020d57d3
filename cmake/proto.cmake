include_guard(GLOBAL)
# Helpers for the .proto schemas of the network messages.
#
# vyn_proto_descriptors(<target> ROOT <dir> PROTOS <paths below ROOT>...
#                       FUNCTION <namespace>::<name> [IMPORT_DIRS <dir>...])
#   Compiles the schemas at build time into one serialised descriptor set
#   and embeds it in a static library <target> that defines
#   `std::span<const uint8_t> <namespace>::<name>()`. The schema files' own
#   descriptors are found in it by path (codec::SchemaFile).
#
# vyn_proto_cpp(<target> ROOT <dir> PROTOS <paths below ROOT>... [GRPC]
#               [DEPS <other vyn_proto_cpp targets>...] [IMPORT_DIRS <dir>...])
#   For tests and benchmarks only: the protoc C++ classes of the schemas (and
#   with GRPC the service stubs of grpc_cpp_plugin) as a static library
#   <target>; include "<path below ROOT without .proto>.pb.h".

# The embedding script is named by its fixed path inside the function: a
# variable set here would only be seen by the folder that first includes this
# file (include_guard is global).

function(vyn_proto_descriptors target)
  cmake_parse_arguments(ARG "" "ROOT;FUNCTION" "PROTOS;IMPORT_DIRS" ${ARGN})
  set(out ${CMAKE_CURRENT_BINARY_DIR}/${target})
  set(inputs)
  set(includes -I ${ARG_ROOT})
  foreach(dir IN LISTS ARG_IMPORT_DIRS)
    list(APPEND includes -I ${dir})
  endforeach()
  foreach(p IN LISTS ARG_PROTOS)
    list(APPEND inputs ${ARG_ROOT}/${p})
  endforeach()
  string(REGEX REPLACE "::[^:]*$" "" ns "${ARG_FUNCTION}")
  string(REGEX REPLACE "^.*::" "" fn "${ARG_FUNCTION}")
  add_custom_command(
    OUTPUT ${out}.pb ${out}.cpp
    COMMAND ${VYN_PROTOC} ${includes} --descriptor_set_out=${out}.pb ${ARG_PROTOS}
    COMMAND ${CMAKE_COMMAND} -DINPUT=${out}.pb -DOUTPUT=${out}.cpp -DNAMESPACE=${ns} -DFUNCTION=${fn}
            -P ${CMAKE_SOURCE_DIR}/cmake/proto_embed.cmake
    DEPENDS ${inputs} ${CMAKE_SOURCE_DIR}/cmake/proto_embed.cmake
    WORKING_DIRECTORY ${ARG_ROOT}
    COMMENT "Embedding the descriptors of ${ARG_PROTOS}"
    VERBATIM)
  add_library(${target} STATIC ${out}.cpp)
endfunction()

function(vyn_proto_cpp target)
  cmake_parse_arguments(ARG "GRPC" "ROOT" "PROTOS;DEPS;IMPORT_DIRS" ${ARGN})
  set(out ${CMAKE_BINARY_DIR}/proto/${target})
  file(MAKE_DIRECTORY ${out})
  set(includes -I ${ARG_ROOT})
  foreach(dir IN LISTS ARG_IMPORT_DIRS)
    list(APPEND includes -I ${dir})
  endforeach()
  set(sources)
  set(inputs)
  foreach(p IN LISTS ARG_PROTOS)
    string(REGEX REPLACE "\\.proto$" "" base "${p}")
    list(APPEND sources ${out}/${base}.pb.cc)
    if(ARG_GRPC)
      list(APPEND sources ${out}/${base}.grpc.pb.cc)
    endif()
    list(APPEND inputs ${ARG_ROOT}/${p})
  endforeach()
  set(grpc_args)
  if(ARG_GRPC)
    set(grpc_args --grpc_out=${out} --plugin=protoc-gen-grpc=${VYN_GRPC_CPP_PLUGIN})
  endif()
  add_custom_command(
    OUTPUT ${sources}
    COMMAND ${VYN_PROTOC} ${includes} --cpp_out=${out} ${grpc_args} ${ARG_PROTOS}
    DEPENDS ${inputs}
    WORKING_DIRECTORY ${ARG_ROOT}
    COMMENT "protoc C++ classes of ${ARG_PROTOS}"
    VERBATIM)
  add_library(${target} STATIC ${sources})
  target_include_directories(${target} SYSTEM PUBLIC ${out})
  target_link_libraries(${target} PUBLIC protobuf::libprotobuf ${ARG_DEPS})
  if(ARG_GRPC)
    target_link_libraries(${target} PUBLIC gRPC::grpc++)
  endif()
endfunction()
