// TCalculatorPopup: the drop-down calculator of TDBCalcEdit.
//
// A small four-function calculator: digits, the decimal separator of the process-wide formats,
// + - * /, = and C, by button or by key. "OK" (or Enter) closes it and hands the result on as
// text in the process-wide number format; Esc closes it without a result. Division by zero
// shows "Error" and hands nothing on.
#pragma once

#include <QFrame>
#include <QString>

class QLineEdit;

namespace ll {

class TCalculatorPopup : public QFrame {
  Q_OBJECT
 public:
  explicit TCalculatorPopup(QWidget* parent = nullptr);

  // Opens on the value `text` (empty or not a number: 0).
  void Start(const QString& text);
  // Presses one key: "0".."9", the decimal separator, "+", "-", "*", "/", "=", "C".
  void Press(const QString& key);
  // The number shown, as text.
  QString Display() const;
  // Closes with the number shown as the result.
  void Accept();

 signals:
  void accepted(const QString& result);

 protected:
  void keyPressEvent(QKeyEvent* event) override;

 private:
  void Apply();
  void Show(double value);
  QLineEdit* display_;
  QString entry_;        // digits being typed; empty after an operator or =
  double accumulator_ = 0;
  QChar pending_;        // the operator waiting for its right operand
  bool error_ = false;
};

}  // namespace ll
