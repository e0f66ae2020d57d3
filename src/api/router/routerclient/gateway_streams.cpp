// One gateway's streams: the queue tables, the fan-out of uplinks and status
// reports, the merged downlink queue, and the worker of each router.
//
// Lifetimes: everything the tasks touch lives in `Shared`, which every task
// co-owns. Each worker joins the receive tasks it started before it ends,
// and the `GatewayStreams` destructor ends the context and joins the
// workers; every wait of a task (queue, stream open, send, receive) ends
// with the gateway context, so the join is short.
#include "api/router/routerclient/gateway_streams.h"

#include <exception>
#include <map>
#include <mutex>
#include <shared_mutex>
#include <system_error>
#include <thread>

#include "api/pool/dial.h"
#include "api/router/client.h"
#include "api/utils/waitgroup.h"
#include "common/grpc/restartstream/restartstream.h"
#include "common/grpc/vynctx/vynctx.h"

namespace vyn::routerclient {

namespace {

// Fan-out offers one object to every router's queue, so queues hold shared
// references to messages nobody may change any more.
using UplinkRef = std::shared_ptr<const router::UplinkMessage>;
using StatusRef = std::shared_ptr<const gateway::Status>;
using UplinkQueue = Queue<UplinkRef>;
using StatusQueue = Queue<StatusRef>;

struct Shared {
  log::Logger log;
  vynctx::Context ctx;
  vynctx::CancelFunc cancel;
  bool downlink_wanted = false;

  std::shared_mutex mu;  // over the two tables
  std::map<std::string, std::shared_ptr<UplinkQueue>> uplink;
  std::map<std::string, std::shared_ptr<StatusQueue>> status;
  std::shared_ptr<DownlinkQueue> downlink;  // set once, before any task starts

  // Places of routers whose workers have not yet tried to open their streams.
  utils::WaitGroup setup;
  // Routers that may still hand over downlinks; the last to leave closes
  // the merged queue.
  std::mutex downlink_mu;
  int downlink_count = 0;

  void ReleaseDownlink() {
    std::lock_guard lock(downlink_mu);
    if (--downlink_count == 0) downlink->Close();
  }
  void RemoveUplink(const std::string& name) {
    std::unique_lock lock(mu);
    uplink.erase(name);
  }
  void RemoveStatus(const std::string& name) {
    std::unique_lock lock(mu);
    status.erase(name);
  }
};

struct Router {
  RouterTarget target;
  std::shared_ptr<Wakeup> wakeup;  // shared by the two queues
  std::shared_ptr<UplinkQueue> uplink;
  std::shared_ptr<StatusQueue> status;
};

// The work of one router's worker.
class Worker {
 public:
  Worker(std::shared_ptr<Shared> shared, Router router)
      : shared_(std::move(shared)), router_(std::move(router)) {}

  void Run() {
    if (!router_.target.conn) {
      EndEarly();
      return;
    }
    log_ = shared_->log->WithField("Router", router_.target.name);
    std::unique_ptr<router::RouterClient> client = router::NewRouterClient(router_.target.conn);
    OpenStreams(*client);
    shared_->setup.Done();
    log_->Debug("Start handling Gateway streams");
    SendLoop();
    log_->Debug("Done handling Gateway streams");
    CleanUp();
    for (std::thread& t : receivers_) t.join();
  }

  // Releases the router's places and cleans up without opening anything.
  void EndEarly() {
    shared_->setup.Done();
    if (shared_->downlink_wanted) shared_->ReleaseDownlink();
    CleanUp();
  }

 private:
  // Starts a receive task. When no thread can be started the stream is
  // given up: `on_fail` releases what the task would have released.
  template <class F, class G>
  void StartReceiver(F task, G on_fail) {
    try {
      receivers_.emplace_back(std::move(task));
    } catch (const std::system_error&) {
      on_fail();
    }
  }

  void OpenStreams(router::RouterClient& client) {
    const std::string& name = router_.target.name;
    auto up = client.Uplink(shared_->ctx);
    if (!up.ok()) {
      log_->WithError(up.error())->Warn("Could not set up Uplink stream");
      shared_->RemoveUplink(name);
    } else {
      uplink_stream_ = *up;
      StartReceiver([s = shared_, log = log_, stream = *up, name] {
        api::Empty reply;
        LogStreamEnd(log, "Uplink", stream->RecvMsg(&reply));
        s->RemoveUplink(name);
      }, [&] { shared_->RemoveUplink(name); });
    }

    if (shared_->downlink_wanted) {
      auto sub = client.Subscribe(shared_->ctx, router::SubscribeRequest());
      if (!sub.ok()) {
        log_->WithError(sub.error())->Warn("Could not set up Subscribe stream");
        shared_->ReleaseDownlink();
      } else {
        StartReceiver([s = shared_, log = log_, stream = *sub] {
          for (;;) {
            Result<router::DownlinkMessage> next = stream->Recv();
            if (!next.ok()) {
              LogStreamEnd(log, "Subscribe", next.error());
              break;
            }
            if (!s->downlink->Offer(*std::move(next))) log->Warn("Downlink buffer full");
          }
          s->ReleaseDownlink();
        }, [&] { shared_->ReleaseDownlink(); });
      }
    }

    auto gs = client.GatewayStatus(shared_->ctx);
    if (!gs.ok()) {
      log_->WithError(gs.error())->Warn("Could not set up GatewayStatus stream");
      shared_->RemoveStatus(name);
    } else {
      status_stream_ = *gs;
      StartReceiver([s = shared_, log = log_, stream = *gs, name] {
        api::Empty reply;
        LogStreamEnd(log, "GatewayStatus", stream->RecvMsg(&reply));
        s->RemoveStatus(name);
      }, [&] { shared_->RemoveStatus(name); });
    }
  }

  // Sends what the queues hold until the gateway context ends or a stream
  // reports that it is closed for good. Ready queues take turns.
  void SendLoop() {
    vynctx::Registration wake = shared_->ctx.OnCancel([w = router_.wakeup](const errors::Error&) { w->Notify(); });
    bool status_first = false;
    for (;;) {
      const uint64_t seen = router_.wakeup->Generation();
      if (shared_->ctx.Done()) return;
      status_first = !status_first;
      std::optional<StatusRef> status;
      std::optional<UplinkRef> uplink;
      if (status_first) {
        status = router_.status->TryTake();
        if (!status) uplink = router_.uplink->TryTake();
      } else {
        uplink = router_.uplink->TryTake();
        if (!uplink) status = router_.status->TryTake();
      }
      if (!status && !uplink) {
        router_.wakeup->WaitPast(seen);
        continue;
      }
      if (!Guarded([&] { return status ? SendStatus(**status) : SendUplink(**uplink); })) return;
    }
  }

  // Runs one turn; an unexpected failure drops the message and the loop
  // goes on. Returns false when the loop must end.
  template <class F>
  bool Guarded(F turn) {
    try {
      return turn();
    } catch (const std::exception& e) {
      log_->WithField("panic", std::string(e.what()))->Warn("Unexpected error in stream send");
    } catch (...) {
      log_->WithField("panic", std::string("unknown failure"))->Warn("Unexpected error in stream send");
    }
    return true;
  }

  bool SendStatus(const gateway::Status& status) {
    if (!status_stream_) return Unopened("GatewayStatus");
    return Sent(status_stream_->Send(status), "Could not send GatewayStatus to router");
  }
  bool SendUplink(const router::UplinkMessage& message) {
    if (!uplink_stream_) return Unopened("Uplink");
    return Sent(uplink_stream_->Send(message), "Could not send UplinkMessage to router");
  }
  // A message queued before its stream failed to open has nowhere to go.
  bool Unopened(const std::string& stream) {
    log_->WithField("panic", stream + " stream not open")->Warn("Unexpected error in stream send");
    return true;
  }
  bool Sent(const errors::Error& err, const char* warning) {
    if (!err) return true;
    log_->WithError(err)->Warn(warning);
    return err != restartstream::ErrStreamClosed();
  }

  // Takes the router's entries out of both tables, then closes its queues;
  // offers happen only under the read lock to queues in the tables, so none
  // reaches a closed queue.
  void CleanUp() {
    {
      std::unique_lock lock(shared_->mu);
      shared_->uplink.erase(router_.target.name);
      shared_->status.erase(router_.target.name);
    }
    router_.uplink->Close();
    router_.status->Close();
  }

  std::shared_ptr<Shared> shared_;
  Router router_;
  log::Logger log_;
  std::shared_ptr<router::Router_UplinkClient> uplink_stream_;
  std::shared_ptr<router::Router_GatewayStatusClient> status_stream_;
  std::vector<std::thread> receivers_;
};

class GatewayStreams final : public GenericStream {
 public:
  explicit GatewayStreams(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
  ~GatewayStreams() override {
    shared_->cancel();
    for (std::thread& t : workers_) t.join();
  }

  void Start(std::vector<Router> routers) {
    for (Router& r : routers) {
      shared_->setup.Add(1);
      {
        std::unique_lock lock(shared_->mu);
        shared_->uplink[r.target.name] = r.uplink;
        shared_->status[r.target.name] = r.status;
      }
      auto worker = std::make_shared<Worker>(shared_, std::move(r));
      try {
        workers_.emplace_back([worker] { worker->Run(); });
      } catch (const std::system_error&) {
        // Without a thread the router is served like one without a
        // connection.
        worker->EndEarly();
      }
    }
  }

  void Close() override { shared_->cancel(); }

  Result<std::shared_ptr<DownlinkQueue>> Downlink() override {
    std::shared_lock lock(shared_->mu);
    if (!shared_->downlink) return ErrDownlinkInactive();
    return shared_->downlink;
  }

  void Status(gateway::Status status) override {
    Offer(std::make_shared<const gateway::Status>(std::move(status)), shared_->status, "Sending Status to router",
          "GatewayStatus buffer full");
  }
  void Uplink(router::UplinkMessage message) override {
    Offer(std::make_shared<const router::UplinkMessage>(std::move(message)), shared_->uplink,
          "Sending UplinkMessage to router", "UplinkMessage buffer full");
  }

 private:
  template <class T>
  void Offer(const T& item, const std::map<std::string, std::shared_ptr<Queue<T>>>& table, const char* debug,
             const char* full) {
    std::shared_lock lock(shared_->mu);
    shared_->log->WithField("Routers", static_cast<int>(table.size()))->Debug(debug);
    for (const auto& [name, queue] : table) {
      if (!queue->Offer(item)) shared_->log->WithField("Router", name)->Warn(full);
    }
  }

  std::shared_ptr<Shared> shared_;
  std::vector<std::thread> workers_;
};

}  // namespace

std::unique_ptr<GenericStream> StartGatewayStreams(log::Logger log, const vynctx::Context& parent,
                                                   const std::string& gateway_id, const std::string& token,
                                                   bool downlink, std::ptrdiff_t buffer_size,
                                                   std::vector<RouterTarget> targets) {
  auto shared = std::make_shared<Shared>();
  shared->log = std::move(log);
  auto [ctx, cancel] = vynctx::WithCancel(parent);
  shared->ctx = vynctx::OutgoingContextWithToken(vynctx::OutgoingContextWithID(ctx, gateway_id), token);
  shared->cancel = std::move(cancel);
  shared->downlink_wanted = downlink;
  if (downlink) {
    shared->downlink = std::make_shared<DownlinkQueue>(buffer_size);
    shared->downlink_count = static_cast<int>(targets.size());
  }

  const bool no_routers = targets.empty();
  std::vector<Router> routers;
  for (RouterTarget& t : targets) {
    auto wakeup = std::make_shared<Wakeup>();
    routers.push_back(Router{std::move(t), wakeup, std::make_shared<UplinkQueue>(buffer_size, wakeup),
                             std::make_shared<StatusQueue>(buffer_size, wakeup)});
  }
  auto streams = std::make_unique<GatewayStreams>(shared);
  streams->Start(std::move(routers));
  if (api::WaitForStreams.count() > 0) (void)shared->setup.WaitForMax(api::WaitForStreams);
  if (downlink && no_routers) shared->downlink->Close();
  return streams;
}

}  // namespace vyn::routerclient
