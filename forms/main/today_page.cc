/*
 * Builds the Today page: a band with the View Schedule button above a heading and a read-only
 * reminder list. It also shows reminders by replacing the list's text and plays the reminder sound
 * through the player it was given. The player is held by reference, so it must outlive the page.
 */
#include "forms/main/today_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include "forms/main/page_parts.h"
#include "framework/widgets/sound_player.h"

namespace ll {

TTodayPage::TTodayPage(TSoundPlayer& sounds, std::function<void()> viewSchedule, QWidget* parent)
    : TMainPage(parent), sounds_(sounds) {
  setObjectName(QStringLiteral("tsMainPage"));
  auto* layout = new QVBoxLayout(this);
  auto* band = new QWidget(this);
  band->setObjectName(QStringLiteral("TodayBand"));
  band->setStyleSheet(QStringLiteral("#TodayBand { background: #e8eef7; border: 1px solid #b8c8e0; }"));
  auto* bandRow = new QHBoxLayout(band);
  BitBtn2 = MakeButton(band, QStringLiteral("&View Schedule"), "BitBtn2");
  BitBtn2->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  BitBtn2->setToolTip(QStringLiteral("Open the job schedule to add, change or tick off reminders"));
  // The slot keeps its own copy of viewSchedule. An empty function makes the button do nothing.
  connect(BitBtn2, &QPushButton::clicked, this, [viewSchedule] {
    if (viewSchedule) viewSchedule();
  });
  bandRow->addWidget(BitBtn2);
  bandRow->addStretch(1);
  layout->addWidget(band);
  layout->addWidget(MakeHeading(this, QStringLiteral("  Things to do today..")));
  Memo1 = new QPlainTextEdit(this);
  Memo1->setObjectName(QStringLiteral("Memo1"));
  Memo1->setReadOnly(true);
  Memo1->setFrameShape(QFrame::NoFrame);
  // The list is for reading only: no caret, no selection.
  Memo1->setTextInteractionFlags(Qt::NoTextInteraction);
  Memo1->setFocusPolicy(Qt::NoFocus);
  // The list shows kFirstLine until ShowReminders first replaces it.
  Memo1->setPlainText(QString::fromLatin1(kFirstLine));
  Memo1->setStyleSheet(QStringLiteral("QPlainTextEdit { background: #fffff8; }"));
  layout->addWidget(Memo1, 1);
}

void TTodayPage::ShowReminders(const QStringList& lines) {
  // Replaces the whole text. An empty list leaves the memo blank, without kFirstLine.
  Memo1->setPlainText(lines.join(QLatin1Char('\n')));
}

void TTodayPage::PlayReminderSound() { sounds_.Play(TSound::Reminder); }

}  // namespace ll
