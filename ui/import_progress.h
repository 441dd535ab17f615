#pragma once

// The reading of a bill to import, off the window's thread: a dialog with the bytes read so far
// and a cancel button, shown when the reading takes longer than a glance. Only the reading and
// parsing of the file run on the other thread; planning against the ledger and adding to it stay
// on the window's, as the session is not shared between threads.

#include <QDialog>
#include <cstdint>
#include <string>

#include "exchange/bill_import.h"
#include "store/file_access.h"

class QLabel;
class QProgressBar;
class QPushButton;

namespace ui {

class ImportProgressDialog : public QDialog {
    Q_OBJECT
  public:
    explicit ImportProgressDialog(const QString& fileName, QWidget* parent = nullptr);

    // Shows `done` bytes read of `total`.
    void setProgress(int64_t done, int64_t total);
    // Whether the user asked to stop (the button, Escape or closing the dialog).
    bool cancelRequested() const { return cancelRequested_; }

  signals:
    void cancelled();

  public slots:
    void reject() override;

  private:
    QLabel* label_ = nullptr;
    QProgressBar* bar_ = nullptr;
    QPushButton* cancel_ = nullptr;
    bool cancelRequested_ = false;
};

// What the reading of a bill came to.
enum class BillReading { Read, Failed, Cancelled };

// Reads and parses the bill at `path` through `files` on a thread of its own (exchange::readBill),
// while the window's events go on: at first without the user's input, then, once it takes a
// while, with the progress dialog over `parent`. Returns once the thread has ended; `error`
// (UTF-8, naming the file as `shownName`) on Failed. Nothing of the ledger is touched.
BillReading readBillInBackground(QWidget* parent, store::FileAccess& files, const std::string& path,
                                 const std::string& shownName, exchange::ParsedFile& parsed,
                                 std::string& error);

}  // namespace ui
