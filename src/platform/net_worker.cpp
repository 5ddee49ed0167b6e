#include "platform/net_worker.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

#include <sys/socket.h>
#include <unistd.h>

#include "platform/curl_handles.h"
#include "platform/main_queue.h"

namespace engine {
namespace {

// An upper bound only: new transfers and Shutdown wake the poll at once, and curl shortens it for its
// own timers.
constexpr int kPollMilliseconds = 1000;
constexpr const char* kShutDown = "shut down";

std::atomic<bool> networkEnabled{true};

struct Running {
    std::unique_ptr<NetTransfer> transfer;
    curl::Easy easy;
    char error[CURL_ERROR_SIZE] = {};
};

class Worker {
public:
    Worker() {
        // Touching the queue here makes it older than this object, so it is still alive when the static
        // destructor below abandons transfers into it.
        MainQueue::Pending();
    }
    ~Worker() { Stop(); }
    Worker(const Worker&) = delete;
    Worker& operator=(const Worker&) = delete;

    void Submit(std::unique_ptr<NetTransfer> transfer) {
        std::lock_guard lifecycle(lifecycle_);
        if (!thread_.joinable() && !Start()) {
            transfer->Abandon("the network worker could not start");
            return;
        }
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(transfer));
        }
        wake_.notify_one();
        curl_multi_wakeup(multi_.get());
    }

    void Stop() {
        std::lock_guard lifecycle(lifecycle_);
        if (!thread_.joinable()) return;
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        CutOffConnections();
        wake_.notify_one();
        curl_multi_wakeup(multi_.get());
        thread_.join();
        // Closes the connections curl kept for reuse; they are cut off already, so no goodbye waits.
        multi_.reset();
        {
            std::lock_guard lock(socketsMutex_);
            sockets_.clear();
            cutOff_ = false;
        }
        std::lock_guard lock(mutex_);
        stopping_ = false;
    }

private:
    bool Start() {
        multi_ = curl::MakeMulti();
        if (!multi_) return false;
        try {
            thread_ = std::thread([this] { Run(); });
        } catch (const std::system_error&) {
            multi_.reset();
            return false;
        }
        return true;
    }

    void Run() {
        std::vector<std::unique_ptr<Running>> running;
        for (;;) {
            std::deque<std::unique_ptr<NetTransfer>> incoming;
            {
                std::unique_lock lock(mutex_);
                if (running.empty()) wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
                if (stopping_) break;
                incoming.swap(queue_);
            }
            for (std::unique_ptr<NetTransfer>& transfer : incoming) Begin(std::move(transfer), running);
            int active = 0;
            CURLMcode status = curl_multi_perform(multi_.get(), &active);
            CollectFinished(running);
            if (status == CURLM_OK && !running.empty()) {
                status = curl_multi_poll(multi_.get(), nullptr, 0, kPollMilliseconds, nullptr);
            }
            // A multi handle that keeps failing would spin this loop; what it holds cannot finish anyway.
            if (status != CURLM_OK) AbandonAll(running, curl_multi_strerror(status));
        }
        AbandonAll(running, kShutDown);
        std::deque<std::unique_ptr<NetTransfer>> neverStarted;
        {
            std::lock_guard lock(mutex_);
            neverStarted.swap(queue_);
        }
        for (std::unique_ptr<NetTransfer>& transfer : neverStarted) transfer->Abandon(kShutDown);
    }

    void AbandonAll(std::vector<std::unique_ptr<Running>>& running, const std::string& reason) {
        for (std::unique_ptr<Running>& entry : running) {
            curl_multi_remove_handle(multi_.get(), entry->easy.get());
            entry->transfer->Abandon(reason);
        }
        running.clear();
    }

    void Begin(std::unique_ptr<NetTransfer> transfer, std::vector<std::unique_ptr<Running>>& running) {
        auto entry = std::make_unique<Running>();
        entry->easy = curl::MakeEasy();
        if (!entry->easy) {
            transfer->Abandon("could not create a transfer");
            return;
        }
        CURL* const easy = entry->easy.get();
        curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
        curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, entry->error);
        const std::string problem = transfer->Configure(easy);
        if (!problem.empty()) {
            transfer->Abandon(problem);
            return;
        }
        // Set after Configure so that every connection, whatever the protocol, is one Stop can cut off.
        // A connection outlives its transfer in curl's reuse cache, so the callbacks get the worker.
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &Worker::OpenSocket);
        curl_easy_setopt(easy, CURLOPT_OPENSOCKETDATA, this);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETFUNCTION, &Worker::CloseSocket);
        curl_easy_setopt(easy, CURLOPT_CLOSESOCKETDATA, this);
        if (curl_multi_add_handle(multi_.get(), easy) != CURLM_OK) {
            transfer->Abandon("could not start the transfer");
            return;
        }
        entry->transfer = std::move(transfer);
        running.push_back(std::move(entry));
    }

    void CollectFinished(std::vector<std::unique_ptr<Running>>& running) {
        int left = 0;
        while (CURLMsg* const message = curl_multi_info_read(multi_.get(), &left)) {
            if (message->msg != CURLMSG_DONE) continue;
            // The message dies with remove_handle below.
            CURL* const easy = message->easy_handle;
            const CURLcode code = message->data.result;
            const auto found = std::find_if(running.begin(), running.end(),
                                            [easy](const auto& entry) { return entry->easy.get() == easy; });
            if (found == running.end()) continue;
            curl_multi_remove_handle(multi_.get(), easy);
            if (code != CURLE_OK && Stopping()) {
                // Most likely the cut-off connection, not the server: report it as what it is.
                (*found)->transfer->Abandon(kShutDown);
            } else {
                std::string error;
                if (code != CURLE_OK) error = (*found)->error[0] != '\0' ? (*found)->error : curl_easy_strerror(code);
                (*found)->transfer->Complete(easy, code, error);
            }
            running.erase(found);
        }
    }

    bool Stopping() {
        std::lock_guard lock(mutex_);
        return stopping_;
    }

    // Some goodbyes block inside curl: removing a mail transfer sends the end of its message and waits
    // for the server's answer, closing a mail connection sends QUIT and waits for its reply, each up to
    // the transfer's whole time limit, and neither looks at the stop request. Shutting the sockets
    // down makes every such wait, and the wait of a transfer in progress, end at once with an error.
    void CutOffConnections() {
        std::lock_guard lock(socketsMutex_);
        cutOff_ = true;
        for (const curl_socket_t socket : sockets_) ::shutdown(socket, SHUT_RDWR);
    }

    static curl_socket_t OpenSocket(void* self, curlsocktype, curl_sockaddr* address) {
        auto& worker = *static_cast<Worker*>(self);
        std::lock_guard lock(worker.socketsMutex_);
        // A connection opened after the cut-off would be the one goodbye left to wait for.
        if (worker.cutOff_) return CURL_SOCKET_BAD;
        const curl_socket_t socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
        if (socket != CURL_SOCKET_BAD) worker.sockets_.insert(socket);
        return socket;
    }

    // Forgetting and closing under one lock: Stop never shuts down a number that was already reused.
    static int CloseSocket(void* self, curl_socket_t socket) {
        auto& worker = *static_cast<Worker*>(self);
        std::lock_guard lock(worker.socketsMutex_);
        worker.sockets_.erase(socket);
        return ::close(socket);
    }

    std::mutex lifecycle_;  // Start and Stop, so a Submit never meets a worker half stopped
    std::mutex mutex_;      // queue_ and stopping_
    std::mutex socketsMutex_;  // sockets_ and cutOff_; taken by the main thread in Stop
    std::set<curl_socket_t> sockets_;  // every socket curl holds open
    bool cutOff_ = false;
    std::condition_variable wake_;
    std::deque<std::unique_ptr<NetTransfer>> queue_;
    bool stopping_ = false;
    curl::Multi multi_;
    std::thread thread_;
};

Worker& TheWorker() {
    static Worker worker;
    return worker;
}

}  // namespace

void NetWorker::Submit(std::unique_ptr<NetTransfer> transfer) {
    if (transfer) TheWorker().Submit(std::move(transfer));
}

void NetWorker::Shutdown() { TheWorker().Stop(); }

void NetWorker::SetNetworkEnabled(bool enabled) { networkEnabled.store(enabled); }

bool NetWorker::NetworkEnabled() { return networkEnabled.load(); }

}  // namespace engine
