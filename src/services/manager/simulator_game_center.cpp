/*
 * Answers sign-in and record calls with success on the spot, so callbacks run before the call
 * returns.
 */
#include "services/manager/simulator_game_center.h"

#include <sstream>

#include "platform/log.h"

namespace nuvel::sdk {

void SimulatorGameCenter::Login(LoginCallback callback) {
    // Set before the callback, which may ask IsAuthenticated and must see true.
    m_IsAuthenticated = true;
    if (callback) callback(true, "Login Success!");
}

void SimulatorGameCenter::ShowLeaderboard() { engine::Log::Info("SimulatorGameCenter >> ShowLeaderboard"); }

void SimulatorGameCenter::RecordRank(const std::string& key, std::int32_t value, SuccessCallback callback) {
    engine::Log::Info("SimulatorGameCenter >> RecordRank key:" + key + " value:" + std::to_string(value));
    if (callback) callback(true);
}

void SimulatorGameCenter::RecordAchievement(const std::string& key, double value, SuccessCallback callback) {
    // Stream formatting keeps the number short: 12.5 is logged as "12.5", where std::to_string
    // would give "12.500000".
    std::ostringstream text;
    text << value;
    engine::Log::Info("SimulatorGameCenter >> RecordAchievement key:" + key + " value:" + text.str());
    if (callback) callback(true);
}

}  // namespace nuvel::sdk
