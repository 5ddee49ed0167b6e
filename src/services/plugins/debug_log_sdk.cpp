#include "services/plugins/debug_log_sdk.h"

#include <deque>
#include <fstream>
#include <mutex>

#include "platform/files.h"

namespace nuvel::sdk {

namespace {

struct CaptureState {
    std::mutex mutex;                   // guards mLines and mWriteTxt: the log may be written from any thread
    std::deque<std::string> mLines;     // recent error texts
    std::vector<std::string> mWriteTxt; // lines waiting for the file
    // Main thread only. The buffer is declared first so that it outlives the writer's last flush.
    std::vector<char> writerBuffer;
    std::ofstream m_Writer;
    bool writeFailureReported = false;
    int subscription = 0;
    const DebugLogSDK* subscriber = nullptr;
};

CaptureState& State() {
    static CaptureState state;
    return state;
}

// Large enough that a busy frame's lines reach the file in one write.
constexpr std::size_t kWriterBufferBytes = 64 * 1024;

}  // namespace

DebugLogSDK::~DebugLogSDK() {
    CaptureState& state = State();
    if (state.subscriber != this) return;
    engine::Log::Unsubscribe(state.subscription);
    state.subscription = 0;
    state.subscriber = nullptr;
}

void DebugLogSDK::OnInit() {
    CaptureState& state = State();
    if (state.m_Writer.is_open()) state.m_Writer.close();
    const std::string path = GetLogFileFullPath();
    engine::Files::Remove(path);
    state.m_Writer.clear();
    state.writerBuffer.assign(kWriterBufferBytes, '\0');
    state.m_Writer.rdbuf()->pubsetbuf(state.writerBuffer.data(), static_cast<std::streamsize>(kWriterBufferBytes));
    state.m_Writer.open(path, std::ios::out | std::ios::app | std::ios::binary);
    state.writeFailureReported = false;
    if (!state.m_Writer.is_open()) engine::Log::Error("DebugLogSDK: cannot open " + path + "; the log is not kept");

    // One copy of the log per process, whichever instance set up last.
    if (state.subscription != 0) engine::Log::Unsubscribe(state.subscription);
    state.subscription = engine::Log::Subscribe(&DebugLogSDK::LogHandler, &DebugLogSDK::WriteWaitingLines);
    state.subscriber = this;
}

void DebugLogSDK::OnPause() { WriteWaitingLines(); }

void DebugLogSDK::OnUpdate() { WriteWaitingLines(); }

void DebugLogSDK::OnDestroy() {
    WriteWaitingLines();
    CaptureState& state = State();
    if (state.m_Writer.is_open()) state.m_Writer.close();
}

std::string DebugLogSDK::GetLogFileFullPath() { return (engine::Files::DataFolder() / m_sLogFile).string(); }

std::string DebugLogSDK::GetRunTimeLogText() {
    std::string text;
    for (const std::string& line : RecentLines()) text += "||" + line;
    return text;
}

std::vector<std::string> DebugLogSDK::RecentLines() {
    CaptureState& state = State();
    std::lock_guard lock(state.mutex);
    return {state.mLines.begin(), state.mLines.end()};
}

void DebugLogSDK::ClearForTest() {
    CaptureState& state = State();
    std::lock_guard lock(state.mutex);
    state.mLines.clear();
    state.mWriteTxt.clear();
}

std::string DebugLogSDK::Join(const std::vector<std::string>& texts) {
    std::string joined;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        if (i > 0) joined += ", ";
        joined += texts[i];
    }
    return joined;
}

void DebugLogSDK::KeepRecent(std::string text) {
    CaptureState& state = State();
    std::lock_guard lock(state.mutex);
    if (state.mLines.size() >= kRecentLines) state.mLines.pop_front();
    state.mLines.push_back(std::move(text));
}

void DebugLogSDK::LogHandler(const engine::LogMessage& message) {
    {
        CaptureState& state = State();
        std::lock_guard lock(state.mutex);
        state.mWriteTxt.push_back(message.text);
    }
    if (message.level == engine::LogLevel::Error) Log(message.text);
}

void DebugLogSDK::WriteWaitingLines() {
    CaptureState& state = State();
    std::vector<std::string> lines;
    {
        std::lock_guard lock(state.mutex);
        lines.swap(state.mWriteTxt);
    }
    // Without a file the lines have nowhere to go; keeping them would only grow.
    if (!state.m_Writer.is_open()) return;
    for (const std::string& line : lines) state.m_Writer << line << '\n';
    // Handed to the system now, not when the buffer fills: a crash or a kill keeps what was written.
    if (!lines.empty()) state.m_Writer.flush();
    if (!state.m_Writer && !state.writeFailureReported) {
        state.writeFailureReported = true;
        engine::Log::Error("DebugLogSDK: cannot write " + (engine::Files::DataFolder() / m_sLogFile).string());
    }
}

}  // namespace nuvel::sdk
