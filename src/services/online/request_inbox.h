#pragma once
// Where the answers of a component's HTTP requests wait for the sequence that made them. The request's
// callback holds only a weak reference, so an answer that arrives after the component has gone (its
// sequences stopped with it) is dropped without touching anything of it.
//
//   const std::uint64_t serial = inbox.Expect(callback);
//   engine::Http::Get(address, {}, std::move(callback));
//   co_await engine::Until([this, serial] { return inbox.Arrived(serial); });
//   const engine::HttpResponse answer = inbox.Take(serial);
#include <cstdint>
#include <map>
#include <memory>

#include "platform/http.h"

class RequestInbox {
public:
    RequestInbox() = default;
    // A copy (a template's component copied into a scene) expects nothing.
    RequestInbox(const RequestInbox&) {}
    RequestInbox& operator=(const RequestInbox&) = delete;

    // Sets callback to one that keeps its answer here under the serial returned.
    std::uint64_t Expect(engine::HttpCallback& callback) {
        const std::uint64_t serial = ++lastSerial_;
        callback = [answers = std::weak_ptr<Answers>(answers_), serial](const engine::HttpResponse& response) {
            if (const std::shared_ptr<Answers> kept = answers.lock()) (*kept)[serial] = response;
        };
        return serial;
    }
    bool Arrived(std::uint64_t serial) const { return answers_->count(serial) != 0; }
    engine::HttpResponse Take(std::uint64_t serial) {
        engine::HttpResponse response = std::move(answers_->at(serial));
        answers_->erase(serial);
        return response;
    }

private:
    using Answers = std::map<std::uint64_t, engine::HttpResponse>;
    std::shared_ptr<Answers> answers_ = std::make_shared<Answers>();
    std::uint64_t lastSerial_ = 0;
};
