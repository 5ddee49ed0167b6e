#pragma once
// The one worker thread that runs every HTTP and SMTP transfer, all at once through a curl multi handle,
// so a slow server delays nobody else. Internal to platform/: the program uses Http and Smtp.
#include <curl/curl.h>

#include <memory>
#include <string>

namespace engine {

// One transfer. Made on the main thread and handed over whole; from then on only the worker touches it.
// A transfer reports back by posting to the MainQueue (logging included, so log listeners only ever run
// on the main thread).
class NetTransfer {
public:
    virtual ~NetTransfer() = default;
    // Sets the transfer's options on a fresh handle. An empty result means ready; otherwise it is why the
    // transfer cannot start, and Abandon follows.
    virtual std::string Configure(CURL* easy) = 0;
    // The transfer ran to its end, well or not; error is curl's text for code (empty for CURLE_OK).
    virtual void Complete(CURL* easy, CURLcode code, const std::string& error) = 0;
    // The transfer never ran, or was cut off by Shutdown.
    virtual void Abandon(const std::string& reason) = 0;
};

class NetWorker {
public:
    // Starts the worker if it is not running. Thread-safe.
    static void Submit(std::unique_ptr<NetTransfer> transfer);
    // Stops the worker and joins it; unfinished transfers are abandoned with "shut down". Their
    // connections are cut off first, so neither a silent server nor a protocol's goodbye holds it up.
    // Also done at static destruction for a host that forgot.
    static void Shutdown();

    static void SetNetworkEnabled(bool enabled);
    static bool NetworkEnabled();
};

}  // namespace engine
