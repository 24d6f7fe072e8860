// The application object of the program: a QApplication whose event delivery catches every
// exception that an event handler lets escape and hands it to the default error box
// (`ShowException`), so the silent abort ends an operation quietly and any other failure is
// shown to the user instead of ending the program.
#pragma once

#include <QApplication>

namespace ll {

class TExceptionCatchingApplication : public QApplication {
  Q_OBJECT
 public:
  TExceptionCatchingApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;
};

}  // namespace ll
