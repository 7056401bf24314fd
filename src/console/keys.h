#pragma once
// The game's key vocabulary, named once: every machine produces these, the
// control loop and the line editor read them, and the tests type them.
//
// A key is a string: one byte for an ordinary key (its code page 437 code),
// or two bytes, a NUL and a PC scan code, for an extended key.

#include <string>

namespace vx::keys {

// Codes of the ordinary keys the game treats specially.
inline constexpr char kEnterCode = 13;
inline constexpr char kBackspaceCode = 8;
inline constexpr char kEscapeCode = 27;
inline constexpr char kSpaceCode = 32;

// Scan codes of the extended keys.
inline constexpr char kUpScan = 72;
inline constexpr char kLeftScan = 75;
inline constexpr char kRightScan = 77;
inline constexpr char kDownScan = 80;
inline constexpr char kHomeScan = 71;
inline constexpr char kEndScan = 79;
inline constexpr char kPageUpScan = 73;
inline constexpr char kPageDownScan = 81;
inline constexpr char kInsertScan = 82;
inline constexpr char kDeleteScan = 83;
inline constexpr char kF1Scan = 59;  // F1..F10 are 59..68

// The extended key for a scan code.
inline std::string extended(char scan_code) { return std::string{'\0', scan_code}; }

inline bool is_extended(const std::string& key) { return key.size() == 2 && key[0] == '\0'; }

inline const std::string kUp = extended(kUpScan);
inline const std::string kLeft = extended(kLeftScan);
inline const std::string kRight = extended(kRightScan);
inline const std::string kDown = extended(kDownScan);
inline const std::string kEnter(1, kEnterCode);
inline const std::string kBackspace(1, kBackspaceCode);
inline const std::string kEscape(1, kEscapeCode);
inline const std::string kSpace(1, kSpaceCode);

}  // namespace vx::keys
