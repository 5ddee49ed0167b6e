#pragma once
// The enumerations the board, the screens and the modes share, stored and compared as plain integers.

enum class Mode { Start = 0, Normal = 1, Common = 2, Flower = 3, Calendar = 4 };
enum class Target { None = 0, Cleard = 1, Gather = 2 };
enum class BlockState { None = 0, Move = 1, Rotate = 2, SaveBox = 3, Adsorb = 4 };

inline const char* ModeName(Mode m) {
    switch (m) {
        case Mode::Start: return "Start";
        case Mode::Normal: return "Normal";
        case Mode::Common: return "Common";
        case Mode::Flower: return "Flower";
        case Mode::Calendar: return "Calendar";
    }
    return "Start";
}

inline const char* TargetName(Target t) {
    switch (t) {
        case Target::None: return "None";
        case Target::Cleard: return "Cleard";
        case Target::Gather: return "Gather";
    }
    return "None";
}

// The endless rules (scores, streaks, refills) hold in the endless game and the daily challenge.
inline bool IsEndless(Mode m) { return m == Mode::Normal || m == Mode::Calendar; }
inline bool IsChallenge(Mode m) { return m == Mode::Common || m == Mode::Flower; }
