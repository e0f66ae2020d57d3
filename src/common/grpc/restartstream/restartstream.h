// A stream interceptor that hides broken streams: the stream it hands out
// re-opens the underlying stream with exponential back-off whenever it fails
// with a retryable status, and for streams on which only the server streams
// (one request, many answers) sends the request again after each restart.
//
// A clean end of the stream is never restarted. Retries go on until an
// attempt succeeds, the error is not retryable, the connection was closed,
// or the caller's context ends; every back-off wait ends at once when the
// caller's context does.
//
// Opening holds the stream's write lock (sends and receives wait for it);
// sends and receives take the current underlying stream under the read lock
// and use it without the lock, so one task may send while another receives.
#pragma once

#include <vector>

#include "common/backoff/backoff.h"
#include "common/grpc/rpc/interceptor.h"

namespace vyn::restartstream {

struct Settings {
  std::vector<int> RetryableCodes;
  backoff::Config Backoff;
};

// Canceled, Unknown, DeadlineExceeded, Aborted, Unavailable; DefaultConfig.
const Settings& DefaultSettings();

// "grpc: stream closed": what sends and receives return once the stream
// holds no underlying stream any more (the last opening failed).
const errors::Error& ErrStreamClosed();

// For every stream call builds a restarting stream, opens it, and returns it
// together with the error of that opening.
rpc::StreamInterceptor Interceptor(Settings settings);

}  // namespace vyn::restartstream
