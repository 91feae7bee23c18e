// The texts the viewer shows, in GBK.
#pragma once

namespace viewer::texts {

inline constexpr char kWindowTitle[] = "Quillo-AR Tamsel";
inline constexpr char kTitleLabel[] = "Quillo-AR Tamsel 2023";
inline constexpr char kCredit[] = "by:tarvel";
inline constexpr char kClose[] = "\xB9\xD8\xB1\xD5";             // 关闭
inline constexpr char kMinimise[] = "\xD7\xEE\xD0\xA1\xBB\xAF";  // 最小化
inline constexpr char kCornerTip[] =                             // 嘿嘿！福来啦~
    "\xBA\xD9\xBA\xD9\xA3\xA1\xB8\xA3\xC0\xB4\xC0\xB2~";
inline constexpr char kEasterEgg[] =  // 这是一个彩蛋
    "\xD5\xE2\xCA\xC7\xD2\xBB\xB8\xF6\xB2\xCA\xB5\xB0";
inline constexpr char kCardCaption[] = "\xBF\xAA\xB8\xA3\xC6\xF8~";         // 开福气~
inline constexpr char kCaptionFont[] = "\xCE\xA2\xC8\xED\xD1\xC5\xBA\xDA";  // 微软雅黑

}  // namespace viewer::texts
