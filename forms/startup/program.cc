#include "forms/startup/program.h"

#include <QApplication>
#include <QSocketNotifier>
#include <QStyle>
#include <QStyleFactory>

#include <csignal>
#include <sys/socket.h>
#include <unistd.h>

#include "app/application_state.h"
#include "app/data_module.h"
#include "forms/main/main_form.h"
#include "forms/startup/startup_view.h"
#include "forms/startup/startup_windows.h"
#include "framework/core/app_dir.h"
#include "framework/store/control_store.h"
#include "framework/widgets/app_manager.h"

namespace ll {
namespace {

int signalPipe[2] = {-1, -1};

void OnSignal(int) {
  char byte = 1;
  [[maybe_unused]] ssize_t written = ::write(signalPipe[0], &byte, 1);
}

std::function<void()>& SignalHandler() {
  static std::function<void()> handler;
  return handler;
}

}  // namespace

void InstallTerminationSignals(std::function<void()> handler) {
  SignalHandler() = std::move(handler);
  if (signalPipe[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM, 0, signalPipe) != 0) return;
  auto* notifier = new QSocketNotifier(signalPipe[1], QSocketNotifier::Read, qApp);
  QObject::connect(notifier, &QSocketNotifier::activated, qApp, [] {
    char byte;
    [[maybe_unused]] ssize_t got = ::read(signalPipe[1], &byte, 1);
    if (SignalHandler()) SignalHandler()();
  });
  struct sigaction action = {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  ::sigaction(SIGTERM, &action, nullptr);
  ::sigaction(SIGINT, &action, nullptr);
}

int RunLedgerlark(const TProgramOptions& options) {
  ResetTerminateRequest();
  // 1. The application's title and help file.
  QApplication::setApplicationName(QStringLiteral("Ledgerlark"));
  QApplication::setApplicationDisplayName(QStringLiteral("Ledgerlark"));
  QApplication::setOrganizationName(QStringLiteral("Corvalen"));
  qApp->setProperty("HelpFile", QStringLiteral("LEDGERLARK.HLP"));
  // One look on every desktop, drawn by Qt and scaled with the screen.
  if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion"))) QApplication::setStyle(fusion);
  // Every hint in one balloon style: bold, rounded, on a pale yellow ground.
  qApp->setStyleSheet(QStringLiteral(
      "QToolTip { font: bold 13px Arial; color: #1d2733; background: #fffbe6;"
      " border: 1px solid #b89a2c; border-radius: 6px; padding: 4px 6px; }"));

  // 2. The main window; its application manager lets only one copy run.
  auto* appManager = new TAppManager;
  QString instance = options.instanceName.isEmpty()
                         ? TAppManager::DefaultInstanceName(QString::fromStdString(AppDir()))
                         : options.instanceName;
  if (!appManager->ClaimSingleInstance(instance)) {
    delete appManager;
    return 0;
  }
  auto store = options.store ? options.store : std::make_shared<TControlStore>();
  auto main = std::make_unique<TfrmMain>(store, appManager);
  InstallTerminationSignals([window = main.get()] { window->AppManager1EndWindows(); });
  QObject::connect(qApp, &QGuiApplication::commitDataRequest, main.get(),
                   [window = main.get()](QSessionManager&) { window->AppManager1EndWindows(); });

  // 3. The splash window.
  main->StartupView().CreateSplash();

  // 4. The data module and its data load.
  auto dataModule = std::make_unique<TDataModule1>(&main->StartupView(), options.loadWaitMs);
  main->SetDataModule(dataModule.get());
  if (options.newBooksMaker) dataModule->SetNewBooksMaker(options.newBooksMaker);
  dataModule->DataModule1Create();
  bool loaded = !TerminateRequested();

  // 5. Every other window, once.
  TStartupWindows windows;
  windows.CreateAll(main.get());

  // 6. Show the main window and run the message loop.
  int exitCode = loaded ? 0 : 1;
  if (!TerminateRequested()) {
    main->show();
    main->FormShow();
    if (!TerminateRequested()) {
      if (options.onRunning) options.onRunning(*main);
      if (!TerminateRequested()) QApplication::exec();
    }
  }
  if (!main->Ending()) dataModule->CloseDatabase();
  InstallTerminationSignals(nullptr);
  main->SetDataModule(nullptr);
  main.reset();
  // The reports are bound to the data module's sources: they go before it.
  windows.ReleaseReports();
  dataModule.reset();
  // A quit request still queued must not end the next loop.
  QCoreApplication::removePostedEvents(qApp);
  return exitCode;
}

}  // namespace ll
