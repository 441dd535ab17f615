#pragma once

// What a bill's rows become once the whole bill is read: refunds netted against their purchases,
// service fees as entries of their own, label items replaced, texts turned into GBK. The reader
// (bill_import.cpp) hands over each row as the bill wrote it (UTF-8); settleBill decides.
//
// Definitions:
// - Refund row: an income row the bill marks as a refund (退款 in its type, item or status).
// - Its purchase: an expense row of the same bill with the same order number (the trade's or the
//   merchant's), else with the same counterparty, on or before the refund's day, with at least the
//   refund's amount left; the latest such. A purchase is netted: refunded in full, neither stays;
//   in part, the purchase stays less the refund. A refund with no purchase in the file lowers the
//   spending: an expense of a negative amount.
// - Label item: a bill's item that only says what kind of payment it was (收款方备注:二维码收款,
//   转账备注:微信转账, 总共消费:28.16, 美团订单-12345). The item becomes what the label holds
//   after its colon when that names something, else the counterparty; an order number goes to
//   the note.

#include <string>
#include <vector>

#include "exchange/bill_import.h"

namespace exchange {

// One row of a bill as read, texts in UTF-8.
struct BillLine {
    int line = 0;
    bool income = false;
    ledger::Date date;
    std::string time;  // GBK, as an entry's
    float amount = 0;  // as the bill gives it, never negative
    std::string goods, counterparty, remark, category, paidWith;
    std::string orderNumber, merchantOrder;
    RowSource source = RowSource::Own;
    // What the reader already knows: a row left out for `why`, or one that may become an entry.
    bool leftOut = false;
    LeftOutWhy why = LeftOutWhy::Neutral;
    bool refund = false;          // a refund row
    bool refundedInFull = false;  // the bill says its purchase was refunded in full
    float refundedByBill = 0;  // what the bill says was refunded of it (成功退款, 已退款(￥x))
    float fee = 0;             // a service fee the row took besides its amount
    bool feeRow = false;       // a card's row that is itself a fee (手续费, 年费)
    bool viaWallet = false;
    bool refundOnCard = false;  // a card's negative row: a refund of an earlier card payment
};

// Turns the lines of a bill into `parsed`'s rows and left-out rows, in file order.
void settleBill(std::vector<BillLine>& lines, ParsedFile& parsed);

// The item and what goes to the note for a bill's item `goods` paid to `counterparty` (UTF-8).
struct ItemText {
    std::string item;
    std::string orderNote;  // an order number taken out of the item, empty when none
};
ItemText billItem(const std::string& goods, const std::string& counterparty);

// The amount after 服务费 in a bill's remark ("服务费¥0.10"), 0 when it names none.
float serviceFeeIn(const std::string& remark);

}  // namespace exchange
