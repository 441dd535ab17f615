#include <QApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QTimer>
#include <cstdio>
#include <ctime>

#include "app/command_line.h"
#include "ledger/place/ledger_folder.h"
#include "ledger/place/start_memory.h"
#include "ledger/session/session.h"
#include "store/record_store.h"
#include "ui/main_window.h"
#include "ui/message_boxes.h"
#include "ui/qt_translations.h"

namespace {

// TAMVELO_EXIT_AFTER_FIRST_PAINT=1, for the startup benchmark: once the window's first paint
// event has been handled, writes "first paint <ns>" (CLOCK_MONOTONIC) to stderr and quits.
class ExitAfterFirstPaint : public QObject {
  public:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && !seen_) {
            seen_ = true;
            // Queued: the paint itself runs to its end first.
            QTimer::singleShot(0, [] {
                timespec t{};
                clock_gettime(CLOCK_MONOTONIC, &t);
                std::fprintf(stderr, "first paint %lld\n",
                             static_cast<long long>(t.tv_sec) * 1000000000LL + t.tv_nsec);
                std::fflush(stderr);
                QCoreApplication::quit();
            });
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    bool seen_ = false;
};

}  // namespace

// Wires the program: the session owns the ledger in the ledger's folder (ledger_folder.h: beside
// the program, the remembered one, the user's data folder, or --data; never the working
// directory), the window shows it. The session is made first and goes last, so the store is
// closed after the window has gone.
int main(int argc, char** argv) {
    // Decided before any application object exists: a command needs no display.
    if (app::wantsCommand(argc, argv)) return app::runCommand(argc, argv);
    QApplication app(argc, argv);
    ui::installQtTranslations(app);
    store::setFatalHandler(&ui::fatalStop);
    const std::shared_ptr<store::FileAccess> files = store::systemFileAccess();
    const ledger::LedgerPlace place =
        ledger::placeLedger(*files, QCoreApplication::applicationDirPath().toStdString(),
                            app::dataOption(argc, argv), ledger::processEnvironment());
    store::PathInfo folder;
    if (files->stat(place.choice.folder, folder) != store::Status::Ok ||
        folder.kind != store::PathKind::Folder) {
        ui::showMessageBox(
            nullptr,
            {QStringLiteral("找不到账本所在的文件夹：\n%1")
                 .arg(QDir::toNativeSeparators(QString::fromStdString(place.choice.folder))),
             ui::kPromptTitle, ledger::MessageIcon::Error, false});
        return 1;
    }
    ledger::Session session(place.choice.folder, files);
    ui::WindowHooks hooks;
    hooks.folder.source = place.choice.source;
    hooks.folder.startNotice = place.notice;
    // The mode last used and the starter offer's answer, kept in the user's configuration folder.
    const std::string configFolder = ledger::userConfigFolder(ledger::processEnvironment());
    hooks.start.recall = [files, configFolder] {
        return ledger::readStartMemory(*files, configFolder);
    };
    hooks.start.remember = [files, configFolder](const ledger::StartMemory& memory) {
        ledger::writeStartMemory(*files, configFolder, memory);
    };
    ui::MainWindow window(session, hooks);
    ExitAfterFirstPaint exitAfterFirstPaint;
    if (qEnvironmentVariable("TAMVELO_EXIT_AFTER_FIRST_PAINT") == QLatin1String("1")) {
        window.installEventFilter(&exitAfterFirstPaint);
    }
    window.show();
    return app.exec();
}
