// Our records on a real gRPC call: a stub of ours (the runtime's unary call
// with our records as request and reply) against an in-process server made
// from protoc's classes, on 127.0.0.1.
#include <grpcpp/grpcpp.h>
#include <grpcpp/impl/codegen/client_unary_call.h>
#include <grpcpp/support/sync_stream.h>
#include <grpcpp/impl/codegen/rpc_method.h>
#include <gtest/gtest.h>

#include "codec/grpc.h"
#include "codec/sample/sample_records.h"
#include "sample.grpc.pb.h"

namespace vyn::sample {

using namespace codec;
namespace {

// Answers with the request's int32 plus one, or, for the text "bad", with a
// device EUI of the wrong width.
class MirrorService final : public vyntest::Mirror::Service {
  grpc::Status Reflect(grpc::ServerContext*, const vyntest::Sample* in, vyntest::Sample* out) override {
    *out = *in;
    out->set_i32(in->i32() + 1);
    if (in->text() == "bad") out->set_dev_eui("xy");
    return grpc::Status::OK;
  }
  // Streams one leaf per name of the request.
  grpc::Status Repeat(grpc::ServerContext*, const vyntest::Sample* in,
                      grpc::ServerWriter<vynother::Leaf>* out) override {
    for (int i = 0; i < in->names_size(); ++i) {
      vynother::Leaf leaf;
      leaf.set_n(i);
      leaf.set_s(in->names(i));
      out->Write(leaf);
    }
    return grpc::Status::OK;
  }
};

class Grpc : public ::testing::Test {
 protected:
  void SetUp() override {
    grpc::ServerBuilder builder;
    int port = 0;
    builder.AddListeningPort("127.0.0.1:0", grpc::InsecureServerCredentials(), &port);
    builder.RegisterService(&service_);
    server_ = builder.BuildAndStart();
    ASSERT_TRUE(server_);
    channel_ = grpc::CreateChannel("127.0.0.1:" + std::to_string(port), grpc::InsecureChannelCredentials());
  }
  void TearDown() override {
    if (server_) server_->Shutdown();
  }

  grpc::internal::RpcMethod Method() {
    return {"/vyntest.Mirror/Reflect", grpc::internal::RpcMethod::NORMAL_RPC, channel_};
  }
  // Through the runtime's own unary call, as a generated stub would.
  grpc::Status Reflect(const Sample& in, Sample* out) {
    grpc::ClientContext ctx;
    return grpc::internal::BlockingUnaryCall(channel_.get(), Method(), &ctx, in, out);
  }
  grpc::Status ReflectKeepingErrors(const Sample& in, Sample* out) {
    grpc::ClientContext ctx;
    return UnaryCall(channel_.get(), Method(), &ctx, in, out);
  }

  MirrorService service_;
  std::unique_ptr<grpc::Server> server_;
  std::shared_ptr<grpc::Channel> channel_;
};

TEST_F(Grpc, CarriesOurRecords) {
  Sample in;
  in.I32 = 41;
  in.Names = {"a", ""};
  in.Meta = {{"k", "v"}};
  in.Choice = Sample_Node{Leaf()};
  in.DevAddr = types::DevAddr({1, 2, 3, 4});
  in.Children.resize(2);
  Sample out;
  out.S = "left over";  // the runtime resets the reply before decoding
  grpc::Status status = Reflect(in, &out);
  ASSERT_TRUE(status.ok()) << status.error_message();
  Sample want = in;
  want.I32 = 42;
  EXPECT_TRUE(out.Equal(want)) << out.String();
}

TEST_F(Grpc, DecodeErrorsBecomeAStatus) {
  Sample in;
  in.Choice = Sample_Text{"bad"};
  Sample out;
  grpc::Status status = ReflectKeepingErrors(in, &out);
  EXPECT_EQ(status.error_code(), grpc::StatusCode::INTERNAL);
  EXPECT_EQ(status.error_message(), "vyn/core: Invalid length for EUI64");
  // The runtime's own unary call loses the decoder's text.
  EXPECT_EQ(Reflect(in, &out).error_code(), grpc::StatusCode::UNIMPLEMENTED);
}

TEST_F(Grpc, UnaryCallCarriesRecords) {
  Sample in;
  in.S = "x";
  Sample out;
  ASSERT_TRUE(ReflectKeepingErrors(in, &out).ok());
  EXPECT_EQ(out.I32, 1);
  EXPECT_EQ(out.S, "x");
}

TEST_F(Grpc, ServerStreamsCarryOurRecords) {
  Sample in;
  in.Names = {"a", "b", ""};
  grpc::ClientContext ctx;
  grpc::internal::RpcMethod method("/vyntest.Mirror/Repeat", grpc::internal::RpcMethod::SERVER_STREAMING,
                                   channel_);
  std::unique_ptr<grpc::ClientReader<Leaf>> reader(
      grpc::internal::ClientReaderFactory<Leaf>::Create(channel_.get(), method, &ctx, in));
  std::vector<std::string> got;
  Leaf leaf;
  while (reader->Read(&leaf)) got.push_back(std::to_string(leaf.N) + leaf.S);
  EXPECT_TRUE(reader->Finish().ok());
  EXPECT_EQ(got, (std::vector<std::string>{"0a", "1b", "2"}));
}

TEST(GrpcBuffer, SerialisesIntoOneSlice) {
  // Within the thread's scratch area, past its first size, and past the
  // largest area a thread keeps.
  for (size_t size : {size_t{1000}, size_t{0}, size_t{9000}, size_t{3} << 20}) {
    SCOPED_TRACE(size);
    Sample in;
    in.S = std::string(size, 'x');
    in.Names = {"a", std::string(size / 2, 'n')};
    grpc::ByteBuffer buffer;
    bool own = false;
    ASSERT_TRUE((grpc::SerializationTraits<Sample>::Serialize(in, &buffer, &own).ok()));
    EXPECT_TRUE(own);
    EXPECT_EQ(buffer.Length(), in.Size());
    std::vector<grpc::Slice> slices;
    ASSERT_TRUE(buffer.Dump(&slices).ok());
    ASSERT_EQ(slices.size(), 1u);
    EXPECT_EQ(std::vector<uint8_t>(slices[0].begin(), slices[0].end()), in.Marshal());
    Sample back;
    ASSERT_TRUE((grpc::SerializationTraits<Sample>::Deserialize(&buffer, &back).ok()));
    EXPECT_TRUE(back.Equal(in));
  }
}

}  // namespace
}  // namespace vyn::sample
