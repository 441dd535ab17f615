#include "ui/import_progress.h"

#include <QEventLoop>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>
#include <atomic>
#include <new>
#include <thread>

#include "exchange/import_flow.h"

namespace ui {

namespace {

// A bill read within this time shows no dialog at all; the window takes no input meanwhile.
constexpr int kShowAfterMs = 300;
// How often the bar takes the count of bytes the reading thread has reached.
constexpr int kTickMs = 50;
// The bar's steps: per mille of the file.
constexpr int kBarSteps = 1000;

}  // namespace

ImportProgressDialog::ImportProgressDialog(const QString& fileName, QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("导入进度"));
    setAccessibleName(QStringLiteral("导入账单的进度"));
    setWindowTitle(QStringLiteral("导入账单"));
    auto* layout = new QVBoxLayout(this);
    label_ = new QLabel(QStringLiteral("正在读取 %1 …").arg(fileName), this);
    label_->setObjectName(QStringLiteral("标签_读取账单"));
    label_->setAccessibleName(QStringLiteral("正在读取的账单"));
    layout->addWidget(label_);
    bar_ = new QProgressBar(this);
    bar_->setObjectName(QStringLiteral("进度条_读取账单"));
    bar_->setAccessibleName(QStringLiteral("读取进度"));
    bar_->setRange(0, kBarSteps);
    bar_->setValue(0);
    bar_->setMinimumWidth(320);
    layout->addWidget(bar_);
    auto* row = new QHBoxLayout;
    row->addStretch();
    cancel_ = new QPushButton(QStringLiteral("取消"), this);
    cancel_->setObjectName(QStringLiteral("按钮_取消读取"));
    cancel_->setAccessibleName(QStringLiteral("取消导入"));
    row->addWidget(cancel_);
    layout->addLayout(row);
    connect(cancel_, &QPushButton::clicked, this, &ImportProgressDialog::reject);
}

void ImportProgressDialog::setProgress(int64_t done, int64_t total) {
    if (total <= 0) return;
    const int64_t steps = std::min<int64_t>(done, total) * kBarSteps / total;
    bar_->setValue(static_cast<int>(steps));
}

// Escape, the title bar's close and the button all ask the reading to stop; the dialog goes
// once it has.
void ImportProgressDialog::reject() {
    if (cancelRequested_) return;
    cancelRequested_ = true;
    cancel_->setEnabled(false);
    label_->setText(QStringLiteral("正在取消…"));
    emit cancelled();
}

BillReading readBillInBackground(QWidget* parent, store::FileAccess& files, const std::string& path,
                                 const std::string& shownName, exchange::ParsedFile& parsed,
                                 std::string& error) {
    std::atomic<int64_t> done{0};
    std::atomic<int64_t> total{0};
    std::atomic<bool> cancel{false};
    std::atomic<bool> finished{false};
    bool ok = false;
    QEventLoop loop;
    exchange::ReadWatch watch;
    watch.progress = [&done, &total](int64_t d, int64_t t) {
        total.store(t, std::memory_order_relaxed);
        done.store(d, std::memory_order_relaxed);
    };
    watch.cancel = &cancel;

    ImportProgressDialog dialog(QString::fromStdString(shownName), parent);
    dialog.setWindowModality(Qt::WindowModal);
    QObject::connect(&dialog, &ImportProgressDialog::cancelled, &dialog,
                     [&cancel] { cancel.store(true); });
    QTimer tick;
    QObject::connect(&tick, &QTimer::timeout, &dialog, [&] {
        dialog.setProgress(done.load(std::memory_order_relaxed),
                           total.load(std::memory_order_relaxed));
    });
    tick.start(kTickMs);

    // The thread touches the file access and what it parses into, nothing of Qt but the one
    // queued call that ends the waiting.
    std::thread reader([&] {
        try {
            ok = exchange::readBill(files, path, shownName, parsed, error, watch);
        } catch (const std::bad_alloc&) {
            ok = false;
            error = shownName + "：内存不足，无法读取";
        }
        finished.store(true);
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    QTimer::singleShot(kShowAfterMs, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    if (!finished.load()) {
        dialog.show();
        loop.exec();
    }
    reader.join();
    if (ok) return BillReading::Read;
    return error.empty() ? BillReading::Cancelled : BillReading::Failed;
}

}  // namespace ui
