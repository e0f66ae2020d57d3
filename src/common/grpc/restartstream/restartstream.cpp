/*
 * Hides breaks with a retryable code from the caller of a client stream. `Interceptor` builds a
 * `RestartingStream` for each call and runs `Open`, which makes the first attempt through the next
 * streamer in the chain. A `RecvMsg` that later meets a break swaps in a new attempt, while
 * `SendMsg` only retries on whatever attempt is current. Both find the attempt in `current_` under
 * `mu_`; once an opening has failed for good it is empty. A caller that sends must therefore also
 * receive, or nothing replaces a broken stream.
 */
#include "common/grpc/restartstream/restartstream.h"

#include <grpcpp/support/byte_buffer.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <shared_mutex>

#include "common/grpc/rpc/conn.h"
#include "common/grpc/rpc/status.h"
#include "common/log/log.h"

namespace vyn::restartstream {
namespace {

// A message already encoded, sent again as it is.
class Buffered final : public rpc::OutMessage {
 public:
  explicit Buffered(grpc::ByteBuffer buffer) : buffer_(std::move(buffer)) {}
  errors::Error Encode(grpc::ByteBuffer* out) const override {
    *out = buffer_;
    return errors::Error();
  }

 private:
  grpc::ByteBuffer buffer_;
};

class RestartingStream final : public rpc::ClientStream {
 public:
  RestartingStream(log::Logger log, vynctx::Context ctx, rpc::StreamCall call, rpc::Streamer streamer,
                   const Settings& settings)
      : log_(std::move(log)),
        ctx_(std::move(ctx)),
        call_(std::move(call)),
        streamer_(std::move(streamer)),
        retryable_(settings.RetryableCodes),
        backoff_(settings.Backoff) {}

  ~RestartingStream() override {
    if (cancel_) cancel_();
  }

  // The first opening.
  errors::Error Open() {
    std::unique_lock lock(mu_);
    return StartLocked();
  }

  errors::Error SendMsg(const rpc::OutMessage& message) override {
    std::optional<Buffered> recorded;
    // One encoding serves this send and every later replay, so a restart repeats the same bytes
    // and needs nothing of the caller's message, which may be gone by then.
    if (!call_.desc.client_streams) {
      grpc::ByteBuffer buffer;
      if (errors::Error err = message.Encode(&buffer)) return err;
      recorded.emplace(buffer);
      // Recorded before the send, so that a restart run by a concurrent receive already finds the
      // request.
      std::lock_guard lock(argument_mu_);
      argument_ = buffer;
    }
    const rpc::OutMessage& out = recorded ? static_cast<const rpc::OutMessage&>(*recorded) : message;
    for (int i = 0;; ++i) {
      std::shared_ptr<rpc::ClientStream> stream = Current();
      if (!stream) return ErrStreamClosed();
      errors::Error err = stream->SendMsg(out);
      if (!err) return err;
      stream->CloseSend().Ignore();
      if (errors::Error ended = ctx_.Err()) return ended;
      if (!Retryable(err)) return err;
      // Never re-opens: a receive notices the break and restarts; the
      // retry goes to whatever stream is current then.
      if (errors::Error ended = BackOff(i, "restartstream: backing off SendMsg", err)) return ended;
    }
  }

  errors::Error RecvMsg(rpc::InMessage* message) override {
    for (int i = 0;; ++i) {
      std::shared_ptr<rpc::ClientStream> stream = Current();
      if (!stream) return ErrStreamClosed();
      errors::Error err = stream->RecvMsg(message);
      if (!err) return err;
      stream->CloseSend().Ignore();
      // The order of these checks decides the outcome: an ended caller context wins over the
      // status it caused, which may itself be a retryable Canceled, and a clean end is returned
      // before its code is looked up.
      if (errors::Error ended = ctx_.Err()) return ended;
      if (err == errors::EndOfStream()) return err;
      if (!Retryable(err)) return err;
      {
        // `stream` keeps the old attempt alive, so its address cannot be reused and comparing
        // pointers is enough. If another receive closed the stream instead, `current_` is empty,
        // no opening is made, and the next round returns `ErrStreamClosed`.
        std::unique_lock lock(mu_);
        // Another receive may have restarted the broken stream already.
        if (current_ == stream) {
          if (errors::Error failed = StartLocked()) return failed;
        }
      }
      // Comes on top of the wait in `StartLocked`. `i` counts the breaks within this one call, so
      // it starts from 0 again for the next message.
      if (errors::Error ended = BackOff(i, "restartstream: backing off RecvMsg", err)) return ended;
    }
  }

  errors::Error CloseSend() override {
    std::shared_ptr<rpc::ClientStream> stream = Current();
    if (!stream) return ErrStreamClosed();
    return stream->CloseSend();
  }

  vynctx::Context Context() const override {
    std::shared_ptr<rpc::ClientStream> stream = Current();
    return stream ? stream->Context() : ctx_;
  }

  // The header and trailer of the current attempt.
  Result<vynctx::Metadata> Header() override {
    std::shared_ptr<rpc::ClientStream> stream = Current();
    if (!stream) return ErrStreamClosed();
    return stream->Header();
  }
  vynctx::Metadata Trailer() const override {
    std::shared_ptr<rpc::ClientStream> stream = Current();
    return stream ? stream->Trailer() : vynctx::Metadata();
  }

 private:
  std::shared_ptr<rpc::ClientStream> Current() const {
    std::shared_lock lock(mu_);
    return current_;
  }

  bool Retryable(const errors::Error& err) const {
    return std::find(retryable_.begin(), retryable_.end(), rpc::CodeOf(err)) != retryable_.end();
  }

  // Waits the back-off of attempt `i` unless the caller's context ends first;
  // then returns its error.
  errors::Error BackOff(int i, const char* message, const errors::Error& err) {
    std::chrono::nanoseconds d = backoff_.Backoff(i);
    log_->WithField("error", rpc::DescriptionOf(err))->WithField("duration", d)->Debug(message);
    return ctx_.WaitFor(d);
  }

  // Ends the current attempt for good: the stream is closed.
  errors::Error CloseLocked(errors::Error err) {
    if (cancel_) cancel_();
    current_.reset();
    return err;
  }

  // Opens (or re-opens) the underlying stream; `mu_` is held for writing.
  errors::Error StartLocked() {
    while (true) {
      // A count of -1 marks the very first opening, which goes out without a wait. Each failed
      // opening that is retried is followed by two waits, one below and one here: two failures
      // before the first success wait Backoff(-1), Backoff(0), then Backoff(0), Backoff(1).
      if (retries_ >= 0) {
        std::chrono::nanoseconds d = backoff_.Backoff(retries_);
        log_->WithField("duration", d)->Debug("restartstream: backing off");
        if (errors::Error ended = ctx_.WaitFor(d)) return CloseLocked(ended);
      }
      if (cancel_) cancel_();
      log_->Debug("restartstream: starting");
      auto [attempt_ctx, cancel] = vynctx::WithCancel(ctx_);
      cancel_ = cancel;
      rpc::Opened opened = streamer_(attempt_ctx, call_);
      current_ = opened.err ? nullptr : opened.stream;
      if (opened.err) {
        log_->WithField("error", rpc::DescriptionOf(opened.err))->Debug("restartstream: setup unsuccessful");
        if (errors::Error ended = ctx_.Err()) return CloseLocked(ended);
        // A closed connection never comes back: retrying it would spin until
        // the caller gives up.
        bool conn_closed = call_.conn && call_.conn->IsClosed();
        if (!Retryable(opened.err) || conn_closed) return CloseLocked(opened.err);
        std::chrono::nanoseconds d = backoff_.Backoff(retries_);
        log_->WithField("duration", d)->Debug("restartstream: backing off Start");
        if (errors::Error ended = ctx_.WaitFor(d)) return CloseLocked(ended);
        ++retries_;
        continue;
      }
      // Set to 0 and not back to -1, so a later break waits Backoff(0) before re-opening, however
      // long the stream had worked.
      retries_ = 0;
      log::Logger started = log_;
      vynctx::Context stream_ctx = current_->Context();
      if (const auto& peer = stream_ctx.GetPeer()) started = log_->WithField("server-ip", peer->address);
      if (!call_.desc.client_streams) Replay();
      started->Debug("restartstream: started");
      return errors::Error();
    }
  }

  // Sends the recorded request on the new stream and closes its sending
  // side. Nobody else holds the new stream yet. A failure shows on the next
  // receive, which restarts again.
  void Replay() {
    std::optional<grpc::ByteBuffer> argument;
    {
      std::lock_guard lock(argument_mu_);
      argument = argument_;
    }
    // Nothing is recorded yet on the first opening; there the caller's own send and close do this
    // work.
    if (!argument) return;
    // Goes to `current_` directly: this class's own `SendMsg` would lock `mu_` again through
    // `Current` and deadlock.
    current_->SendMsg(Buffered(*argument)).Ignore();
    current_->CloseSend().Ignore();
  }

  const log::Logger log_;
  const vynctx::Context ctx_;
  const rpc::StreamCall call_;
  const rpc::Streamer streamer_;
  const std::vector<int> retryable_;
  const backoff::Config backoff_;

  // Guards only `argument_`. `Replay` takes it while `mu_` is held, so it must never be held while
  // taking `mu_`.
  std::mutex argument_mu_;
  std::optional<grpc::ByteBuffer> argument_;

  mutable std::shared_mutex mu_;
  int retries_ = -1;
  vynctx::CancelFunc cancel_;
  std::shared_ptr<rpc::ClientStream> current_;
};

}  // namespace

const Settings& DefaultSettings() {
  static const Settings settings{{rpc::kCanceled, rpc::kUnknown, rpc::kDeadlineExceeded, rpc::kAborted,
                                  rpc::kUnavailable},
                                 backoff::DefaultConfig};
  return settings;
}

const errors::Error& ErrStreamClosed() {
  static const errors::Error err = errors::New("grpc: stream closed");
  return err;
}

rpc::StreamInterceptor Interceptor(Settings settings) {
  // The stream keeps copies of the context, the call and `next`, because restarts use them long
  // after this function has returned.
  return [settings](const vynctx::Context& ctx, const rpc::StreamCall& call, const rpc::Streamer& next) {
    auto stream = std::make_shared<RestartingStream>(log::Get()->WithField("method", call.method), ctx, call,
                                                     next, settings);
    errors::Error err = stream->Open();
    return rpc::Opened{stream, err};
  };
}

}  // namespace vyn::restartstream
