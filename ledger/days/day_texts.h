#pragma once

// The day page's own texts, as GBK bytes (sources are UTF-8, so each text is spelled out in
// escaped bytes with its Chinese beside it).

namespace ledger::texts {

// What the status bar says an action did, each followed by the entry ("买菜 38.00元").
inline constexpr char kDoneAdd[] = "\xd2\xd1\xcc\xed\xbc\xd3 ";     // "已添加 "
inline constexpr char kDoneSave[] = "\xd2\xd1\xd0\xde\xb8\xc4 ";    // "已修改 "
inline constexpr char kDoneDelete[] = "\xd2\xd1\xc9\xbe\xb3\xfd ";  // "已删除 "

inline constexpr char kDayIncomeLabel[] =
    "\xb1\xbe\xcc\xec\xd7\xdc\xca\xd5\xc8\xeb\xa3\xba";  // 本天总收入：
inline constexpr char kDayExpenseLabel[] =
    "\xb1\xbe\xcc\xec\xd7\xdc\xbf\xaa\xd6\xa7\xa3\xba";  // 本天总开支：
inline constexpr char kNetIncomeLabel[] =
    "\xb1\xbe\xcc\xec\xbe\xbb\xca\xd5\xc8\xeb\xa3\xba";  // 本天净收入：

// The delete question names the entry between these: "删除 买菜 38.00元？".
inline constexpr char kDeleteQuestionStart[] = "\xc9\xbe\xb3\xfd ";        // "删除 "
inline constexpr char kDeleteQuestionEnd[] = "\xa3\xbf";                   // "？"
inline constexpr char kAddFailed[] = "\xcc\xed\xbc\xd3\xca\xa7\xb0\xdc!";  // 添加失败!
// 金额超出范围!
inline constexpr char kAmountOutOfRange[] = "\xbd\xf0\xb6\xee\xb3\xac\xb3\xf6\xb7\xb6\xce\xa7!";
// 金额无法识别，请写成 12.5、12元5 或 ￥1,200 这样的金额!
inline constexpr char kAmountUnreadable[] =
    "\xbd\xf0\xb6\xee\xce\xde\xb7\xa8\xca\xb6\xb1\xf0\xa3\xac\xc7\xeb\xd0\xb4\xb3\xc9\x20\x31\x32"
    "\x2e\x35\xa1\xa2\x31\x32\xd4\xaa\x35\x20\xbb\xf2\x20\xa3\xa4\x31\x2c\x32\x30\x30\x20\xd5\xe2"
    "\xd1\xf9\xb5\xc4\xbd\xf0\xb6\xee\x21";
// 收入的金额不能是负数（负数只用于开支的退款）!
inline constexpr char kNegativeIncome[] =
    "\xca\xd5\xc8\xeb\xb5\xc4\xbd\xf0\xb6\xee\xb2\xbb\xc4\xdc\xca\xc7\xb8\xba\xca\xfd\xa3\xa8\xb8"
    "\xba\xca\xfd\xd6\xbb\xd3\xc3\xd3\xda\xbf\xaa\xd6\xa7\xb5\xc4\xcd\xcb\xbf\xee\xa3\xa9\x21";
// What the day list shows before a refund's amount: 退款23.00元.
inline constexpr char kRefundWord[] = "\xcd\xcb\xbf\xee";                   // 退款
inline constexpr char kSaveFailed[] = "\xd0\xde\xb8\xc4\xca\xa7\xb0\xdc!";  // 修改失败!
inline constexpr char kInfoTitle[] = "\xd0\xc5\xcf\xa2\xa3\xba";            // 信息：
// The actions a failed write names in status bar part 4.
inline constexpr char kActionAdd[] = "\xcc\xed\xbc\xd3";     // 添加
inline constexpr char kActionSave[] = "\xd0\xde\xb8\xc4";    // 修改
inline constexpr char kActionDelete[] = "\xc9\xbe\xb3\xfd";  // 删除

// The captions of the item and amount inputs follow the mode's word: 收入项目, 开支金额.
inline constexpr char kItemCaptionEnd[] = "\xcf\xee\xc4\xbf";    // 项目
inline constexpr char kAmountCaptionEnd[] = "\xbd\xf0\xb6\xee";  // 金额

}  // namespace ledger::texts
