/*
 * Carries unary calls and streams onto the gRPC runtime as raw byte buffers. Both entry points
 * refuse a closed connection, then an ended context, then fill a fresh client context and tie the
 * caller's cancellation to it. A unary call blocks for its reply; a stream is wrapped in an object
 * whose flags answer late or repeated calls without touching the runtime. Failures come back
 * through FromStatus, and a stream that ends with an OK status reports end of stream.
 */
#include "common/grpc/rpc/transport.h"

#include <grpcpp/channel.h>
#include <grpcpp/impl/client_unary_call.h>
#include <grpcpp/impl/rpc_method.h>
#include <grpcpp/security/auth_context.h>
#include <grpcpp/support/byte_buffer.h>
#include <grpcpp/support/sync_stream.h>

#include <cstdio>
#include <mutex>

#include "common/grpc/rpc/conn.h"
#include "common/grpc/rpc/status.h"

namespace vyn::rpc::internal {
namespace {

// The size is compared first because the subtraction would wrap for a key shorter than the suffix,
// such as "id" against "-bin".
bool EndsWith(const std::string& s, std::string_view suffix) {
  return s.size() >= suffix.size() && s.compare(s.size() - suffix.size(), suffix.size(), suffix) == 0;
}

// The peer of a started call, as the stream's context carries it.
vynctx::Peer PeerOf(grpc::ClientContext& cc) {
  vynctx::Peer peer;
  std::string uri = cc.peer();  // "ipv4:127.0.0.1:5000", "ipv6:[::1]:5000"
  // Only the first colon splits, so "ipv6:[::1]:5000" gives "[::1]:5000" with its port and inner
  // colons kept.
  size_t colon = uri.find(':');
  peer.address = colon == std::string::npos ? uri : uri.substr(colon + 1);
  if (auto auth = cc.auth_context()) {
    for (const auto& v : auth->FindPropertyValues("transport_security_type")) {
      if (std::string(v.data(), v.size()) == "ssl") peer.auth_type = "tls";
    }
  }
  return peer;
}

// An encoder that leaves the buffer unset means an empty message; the
// runtime aborts on an unset buffer.
errors::Error EncodeValid(const OutMessage& message, grpc::ByteBuffer* out) {
  if (errors::Error err = message.Encode(out)) return err;
  if (!out->Valid()) {
    // One slice of length zero makes a set buffer with no bytes in it, which is a valid empty
    // message.
    grpc::Slice empty;
    *out = grpc::ByteBuffer(&empty, 1);
  }
  return errors::Error();
}

using RawStream = grpc::ClientReaderWriter<grpc::ByteBuffer, grpc::ByteBuffer>;

// Values of a repeated key gather in one list, in the order the multimap holds them. The bytes are
// copied, since a string_ref only points into memory the client context owns.
vynctx::Metadata MetadataOf(const std::multimap<grpc::string_ref, grpc::string_ref>& md) {
  vynctx::Metadata out;
  for (const auto& [key, value] : md) {
    out[std::string(key.data(), key.size())].emplace_back(value.data(), value.size());
  }
  return out;
}

// One attempt of a stream on the runtime. Writes are serialised by
// `write_mu_`, reads by `read_mu_`; `mu_` guards the state flags. `Finish`
// runs once, after a read saw the end.
//
// The runtime asserts when the header is awaited after a read has received
// it, and its trailer is only complete after `Finish`. So the header is
// awaited once, under `header_mu_`, by whichever of `Header` and the first
// read comes first, and kept; no read starts before it is known. The
// trailer is copied when the stream finishes.
class TransportStream final : public ClientStream {
 public:
  TransportStream(vynctx::Context call_ctx, vynctx::Context stream_ctx, vynctx::CancelFunc cancel,
                  vynctx::Registration registration, std::shared_ptr<grpc::Channel> channel,
                  std::unique_ptr<std::string> method, std::shared_ptr<grpc::ClientContext> cc,
                  std::unique_ptr<RawStream> raw)
      : call_ctx_(std::move(call_ctx)),
        stream_ctx_(std::move(stream_ctx)),
        cancel_(std::move(cancel)),
        registration_(std::move(registration)),
        channel_(std::move(channel)),
        method_(std::move(method)),
        cc_(std::move(cc)),
        raw_(std::move(raw)) {}

  // A stream dropped before its end is cancelled, so the server is not left serving a client that
  // has gone.
  ~TransportStream() override {
    cc_->TryCancel();
    cancel_();
    raw_.reset();  // before the client context it refers to
  }

  // `write_mu_` stays held from the state check to the end of the write, so a CloseSend cannot
  // slip in between. A message that fails to encode is reported without changing the stream's
  // state.
  errors::Error SendMsg(const OutMessage& message) override {
    std::lock_guard write(write_mu_);
    if (errors::Error err = SendableLocked()) return err;
    grpc::ByteBuffer buffer;
    if (errors::Error err = EncodeValid(message, &buffer)) return err;
    if (raw_->Write(buffer)) return errors::Error();
    // A failed write does not say why the call ended; that comes from Finish on the reading side.
    // The caller gets the real status if a read has already stored one, and otherwise end of
    // stream, after which RecvMsg tells the reason.
    std::lock_guard lock(mu_);
    write_failed_ = true;
    return finished_ && final_ != errors::EndOfStream() ? final_ : errors::EndOfStream();
  }

  errors::Error RecvMsg(InMessage* message) override {
    std::lock_guard read(read_mu_);
    {
      std::lock_guard lock(mu_);
      // Later reads get the stored result again, which is what keeps Finish from running twice.
      if (finished_) return final_;
    }
    {
      std::lock_guard header(header_mu_);
      ReceiveHeaderLocked();
    }
    grpc::ByteBuffer buffer;
    // False means no more messages, whether the call succeeded or failed; the status from Finish
    // tells which.
    if (raw_->Read(&buffer)) {
      errors::Error err = message->Decode(&buffer);
      if (!err) return err;
      // A message we cannot read ends the stream, as the runtime would.
      cc_->TryCancel();
      // The decode error becomes the stream's final error and the status of the cancelled call is
      // dropped, so later calls see the true cause.
      FinishLocked(err).Ignore();
      return err;
    }
    return FinishLocked(errors::Error());
  }

  // The flag is set before WritesDone and under `write_mu_`, so of two closing threads one reaches
  // the runtime and the other returns without error. Closing after a failed write or a finished
  // stream is likewise a quiet no-op.
  errors::Error CloseSend() override {
    std::lock_guard write(write_mu_);
    {
      std::lock_guard lock(mu_);
      if (send_closed_ || write_failed_ || finished_) return errors::Error();
      send_closed_ = true;
    }
    raw_->WritesDone();
    return errors::Error();
  }

  vynctx::Context Context() const override { return stream_ctx_; }

  // Blocks until the header is known. It can run while another thread waits in RecvMsg for a
  // message, because `header_mu_` is released before the read starts. A failed call is reported by
  // RecvMsg, not here.
  Result<vynctx::Metadata> Header() override {
    std::lock_guard header(header_mu_);
    ReceiveHeaderLocked();
    return header_;
  }

  // Empty until a RecvMsg has finished the stream.
  vynctx::Metadata Trailer() const override {
    std::lock_guard lock(mu_);
    return trailer_;
  }

 private:
  // Called with `header_mu_` held: waits for the header once.
  void ReceiveHeaderLocked() {
    if (header_known_) return;
    raw_->WaitForInitialMetadata();
    header_ = MetadataOf(cc_->GetServerInitialMetadata());
    header_known_ = true;
  }

  // Called with `write_mu_` held, but takes `mu_` itself, so the caller must not hold `mu_`. The
  // final status wins over a failed write, and that over a closed send side.
  errors::Error SendableLocked() {
    std::lock_guard lock(mu_);
    if (finished_) return final_;
    if (write_failed_) return errors::EndOfStream();
    if (send_closed_) return errors::NewStatusError(kInternal, "SendMsg called after CloseSend");
    return errors::Error();
  }

  // Called with `read_mu_` held: collects the final status once.
  errors::Error FinishLocked(errors::Error override_err) {
    // Blocks for the status, so it runs before `mu_` is taken; sends can still check the flags
    // meanwhile.
    grpc::Status status = raw_->Finish();
    errors::Error final_err = override_err ? override_err
                              : status.ok() ? errors::EndOfStream()
                                            : FromStatus(status, call_ctx_);
    {
      // The flag, the error and the trailer are set under one lock, so whoever sees `finished_`
      // also sees the other two.
      std::lock_guard lock(mu_);
      finished_ = true;
      final_ = final_err;
      trailer_ = MetadataOf(cc_->GetServerTrailingMetadata());
    }
    cancel_();  // the stream's context ends with the stream
    return final_err;
  }

  // The caller's context, which FromStatus consults: a cancelled status takes a context's text
  // only if this one has ended, not merely `stream_ctx_`.
  const vynctx::Context call_ctx_;
  const vynctx::Context stream_ctx_;
  const vynctx::CancelFunc cancel_;
  vynctx::Registration registration_;
  const std::shared_ptr<grpc::Channel> channel_;
  const std::unique_ptr<std::string> method_;  // the runtime keeps a pointer to it
  const std::shared_ptr<grpc::ClientContext> cc_;
  // Declared after the channel, method and client context it uses.
  std::unique_ptr<RawStream> raw_;

  // `read_mu_` is taken before `header_mu_`, and `mu_` comes last. `read_mu_` and `write_mu_` are
  // never held together, so a send and a receive can run at once.
  std::mutex write_mu_;
  std::mutex read_mu_;
  std::mutex header_mu_;
  bool header_known_ = false;
  vynctx::Metadata header_;
  mutable std::mutex mu_;
  bool send_closed_ = false;
  bool write_failed_ = false;
  bool finished_ = false;
  errors::Error final_;
  vynctx::Metadata trailer_;
};

}  // namespace

std::string SafeMetadataValue(const std::string& key, const std::string& value) {
  if (EndsWith(key, "-bin")) return value;
  std::string out;
  out.reserve(value.size());
  // Unsigned, so 0xC3 is written as C3; a negative char would widen to FFFFFFC3 and be cut short
  // by the buffer.
  for (unsigned char c : value) {
    if (c >= 0x20 && c <= 0x7E && c != '%') {
      out.push_back(static_cast<char>(c));
    } else {
      char hex[4];
      std::snprintf(hex, sizeof hex, "%%%02X", c);
      out.append(hex);
    }
  }
  return out;
}

bool ValidMetadataKey(const std::string& key) {
  // Searching back from position 0 matches only a prefix, so "my-grpc-x" passes and "grpc-timeout"
  // does not.
  if (key.empty() || key.rfind("grpc-", 0) == 0) return false;
  for (char c : key) {
    bool ok = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || c == '-' || c == '_' || c == '.';
    if (!ok) return false;
  }
  return true;
}

errors::Error PrepareClientContext(const vynctx::Context& ctx, const CallOptions& options,
                                   grpc::ClientContext* cc) {
  for (const auto& [key, values] : ctx.OutgoingMetadata()) {
    if (!ValidMetadataKey(key)) {
      // The empty key makes SafeMetadataValue escape the bad key even if it ends in "-bin", which
      // keeps the message printable.
      return errors::NewStatusError(kInternal,
                                    "header key \"" + SafeMetadataValue("", key) +
                                        "\" contains illegal characters not in [0-9a-z-_.]");
    }
    for (const std::string& v : values) cc->AddMetadata(key, SafeMetadataValue(key, v));
  }
  if (ctx.GetDeadline()) cc->set_deadline(*ctx.GetDeadline());
  cc->set_wait_for_ready(options.wait_for_ready);
  return errors::Error();
}

// Expects the error of an ended context; whatever is not DeadlineExceeded counts as Canceled.
errors::Error FromContextError(const errors::Error& err) {
  if (err == vynctx::DeadlineExceeded()) return errors::NewStatusError(kDeadlineExceeded, err.Text());
  return errors::NewStatusError(kCanceled, err.Text());
}

errors::Error FromStatus(const grpc::Status& status, const vynctx::Context& ctx) {
  if (status.ok()) return errors::Error();
  int code = static_cast<int>(status.error_code());
  // The runtime may see a deadline pass before the context does, or the server may send these
  // codes itself. The context then has no error and the status keeps its own message.
  if (code == kCanceled || code == kDeadlineExceeded) {
    if (errors::Error err = ctx.Err()) return FromContextError(err);
  }
  return errors::NewStatusError(code, status.error_message());
}

errors::Error TransportInvoke(const vynctx::Context& ctx, const UnaryCall& call) {
  std::shared_ptr<grpc::Channel> channel = call.conn ? call.conn->Channel() : nullptr;
  if (!channel) return ErrConnClosing();
  if (errors::Error err = ctx.Err()) return FromContextError(err);
  auto cc = std::make_shared<grpc::ClientContext>();
  if (errors::Error err = PrepareClientContext(ctx, call.options, cc.get())) return err;
  grpc::ByteBuffer request;
  if (errors::Error err = EncodeValid(*call.request, &request)) return err;
  // The callback shares ownership of the client context, so it can call TryCancel even if it runs
  // as this function returns.
  vynctx::Registration cancel_call = ctx.OnCancel([cc](const errors::Error&) { cc->TryCancel(); });
  grpc::ByteBuffer reply;
  grpc::Status status = grpc::internal::BlockingUnaryCall<grpc::ByteBuffer, grpc::ByteBuffer>(
      channel.get(), grpc::internal::RpcMethod(call.method.c_str(), grpc::internal::RpcMethod::NORMAL_RPC),
      cc.get(), request, &reply);
  if (!status.ok()) return FromStatus(status, ctx);
  return call.reply->Decode(&reply);
}

Opened TransportNewStream(const vynctx::Context& ctx, const StreamCall& call) {
  std::shared_ptr<grpc::Channel> channel = call.conn ? call.conn->Channel() : nullptr;
  if (!channel) return {nullptr, ErrConnClosing()};
  if (errors::Error err = ctx.Err()) return {nullptr, FromContextError(err)};
  auto cc = std::make_shared<grpc::ClientContext>();
  if (errors::Error err = PrepareClientContext(ctx, call.options, cc.get())) return {nullptr, err};
  // A child context lets the stream end its own context without ending the caller's. It is made
  // after the last early return, so no error path has to cancel it.
  auto [stream_ctx, cancel] = vynctx::WithCancel(ctx);
  vynctx::Registration cancel_call = stream_ctx.OnCancel([cc](const errors::Error&) { cc->TryCancel(); });
  // The runtime keeps the character pointer. Moving the unique_ptr leaves the string where it is,
  // whereas moving a short std::string would move its characters too.
  auto method = std::make_unique<std::string>(call.method);
  // Each stream is bidirectional to the runtime, whichever kind the caller wants; one
  // reader-writer type then serves them all.
  std::unique_ptr<RawStream> raw(grpc::internal::ClientReaderWriterFactory<grpc::ByteBuffer, grpc::ByteBuffer>::Create(
      channel.get(), grpc::internal::RpcMethod(method->c_str(), grpc::internal::RpcMethod::BIDI_STREAMING),
      cc.get()));
  vynctx::Context with_peer = stream_ctx.WithPeer(PeerOf(*cc));
  auto stream = std::make_shared<TransportStream>(ctx, with_peer, cancel, std::move(cancel_call), channel,
                                                  std::move(method), cc, std::move(raw));
  return {stream, errors::Error()};
}

}  // namespace vyn::rpc::internal
