// TSmtpMailer: the message text (BuildMessage) and the attachment encoder (EncodeAttachment).
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <sys/stat.h>

#include "delivery/smtp/base64.h"
#include "delivery/smtp/mail_date.h"
#include "delivery/smtp/recipients.h"
#include "delivery/smtp/smtp_mailer.h"
#include "delivery/smtp/smtp_progress_internal.h"
#include "framework/core/exceptions.h"

namespace ll {
namespace {

// Files are read in blocks of 40 encoded lines.
constexpr std::size_t kEncodeBlock = 40 * kBase64LineBytes;  // 2280 bytes

constexpr char kTextPartType[] = "Content-type: Text/Plain; charset=ISO-8859-1";
constexpr char kTextPartEncoding[] = "Content-Transfer-Encoding: 8bit";

// A quoted string for a header: quotes and backslashes inside it are escaped, so a name
// cannot end the quotes early.
std::string Quoted(const std::string& s) {
  std::string out = "\"";
  for (char c : s) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  return out + "\"";
}

// Appends `text` as body lines: a text holding line breaks (CR LF, CR or LF) becomes several
// lines, and a line starting with "." gets one more in front so the server never takes it for
// the end of the data.
void AppendBodyLines(const std::vector<std::string>& text, std::vector<std::string>& out) {
  for (const std::string& item : text) {
    std::size_t start = 0;
    for (;;) {
      std::size_t end = item.find_first_of("\r\n", start);
      std::string line = item.substr(start, end == std::string::npos ? end : end - start);
      if (!line.empty() && line[0] == '.') line.insert(0, 1, '.');
      out.push_back(std::move(line));
      if (end == std::string::npos) break;
      start = end + (item.compare(end, 2, "\r\n") == 0 ? 2 : 1);
    }
  }
}

class TFile {
 public:
  explicit TFile(const std::string& path) : f_(std::fopen(path.c_str(), "rb")) {}
  ~TFile() {
    if (f_ != nullptr) std::fclose(f_);
  }
  TFile(const TFile&) = delete;
  TFile& operator=(const TFile&) = delete;
  std::FILE* get() const { return f_; }

 private:
  std::FILE* f_;
};

[[noreturn]] void ThrowFileError(const char* what, const std::string& path, int error) {
  throw Exception(std::string(what) + " \"" + path + "\": " + std::strerror(error));
}

// The longest header line allowed, without its CR LF, and the length folded lines keep to.
constexpr std::size_t kMaxHeaderLine = 998;
constexpr std::size_t kFoldedLine = 78;
// Text bytes per encoded word: "=?ISO-8859-1?B?" + 56 Base64 characters + "?=" is 73.
constexpr std::size_t kEncodedWordBytes = 42;

// A header line as one or more lines: unchanged when it fits in kMaxHeaderLine characters,
// otherwise folded before blanks into lines of about kFoldedLine, continuation lines starting
// with the blank. A run without blanks too long for any line is carried as a sequence of
// encoded words (RFC 2047, Base64 of ISO-8859-1), each on a line of its own; readers join
// adjacent encoded words without the folding blank, so the text reads back unchanged.
std::vector<std::string> FoldHeader(const std::string& line) {
  if (line.size() <= kMaxHeaderLine) return {line};
  std::vector<std::string> out(1);
  std::size_t pos = 0;
  while (pos < line.size()) {
    // The next piece: blanks and the word after them.
    std::size_t wordStart = line.find_first_not_of(" \t", pos);
    if (wordStart == std::string::npos) wordStart = line.size();
    std::size_t wordEnd = line.find_first_of(" \t", wordStart);
    if (wordEnd == std::string::npos) wordEnd = line.size();
    std::string blanks = line.substr(pos, wordStart - pos);
    std::string word = line.substr(wordStart, wordEnd - wordStart);
    pos = wordEnd;
    if (word.empty()) {  // blanks at the end: a line of blanks alone would end the header
      if (out.back().size() + blanks.size() <= kMaxHeaderLine) out.back() += blanks;
      break;
    }
    if (word.size() + 1 > kMaxHeaderLine - kFoldedLine) {
      // Too long for any line: encoded words, the first on the current line when there is
      // room, each following one on a continuation line of its own.
      for (std::size_t k = 0; k < word.size(); k += kEncodedWordBytes) {
        std::string chunk = word.substr(k, kEncodedWordBytes);
        std::string encoded = "=?ISO-8859-1?B?";
        AppendBase64(reinterpret_cast<const std::uint8_t*>(chunk.data()), chunk.size(), encoded);
        encoded += "?=";
        // The first one stays on the current line (a field body must not start with a fold).
        if (k == 0 && !out.back().empty() && !blanks.empty() &&
            out.back().size() + blanks.size() + encoded.size() <= kMaxHeaderLine) {
          out.back() += blanks + encoded;
        } else if (out.back().empty()) {
          out.back() = blanks + encoded;
        } else {
          out.push_back(" " + encoded);
        }
      }
      continue;
    }
    if (out.back().empty() || out.back().size() + blanks.size() + word.size() <= kFoldedLine ||
        blanks.empty()) {
      out.back() += blanks + word;
    } else {
      out.push_back(blanks + word);
    }
  }
  return out;
}

// A header of addresses ("TO: <a>,<b>,...") as one line when it fits in kMaxHeaderLine
// characters, otherwise folded after the commas into lines of about kFoldedLine, continuation
// lines starting with a blank. An address is never split.
std::vector<std::string> FoldAddressList(const std::string& name,
                                         const std::vector<std::string>& addresses) {
  std::string one = name;
  for (std::size_t i = 0; i < addresses.size(); ++i) one += (i ? ",<" : "<") + addresses[i] + ">";
  if (one.size() <= kMaxHeaderLine) return {one};
  std::vector<std::string> out{name};
  for (std::size_t i = 0; i < addresses.size(); ++i) {
    std::string piece = "<" + addresses[i] + ">" + (i + 1 < addresses.size() ? "," : "");
    if (out.back().size() > name.size() && out.back().size() + piece.size() > kFoldedLine) {
      out.push_back(" " + piece);
    } else {
      out.back() += piece;
    }
  }
  return out;
}

}  // namespace

std::string TSmtpMailer::RandomLetters(int count) {
  std::uniform_int_distribution<int> letter(0, 24);  // "a" to "y"
  std::string s;
  for (int i = 0; i < count; ++i) s += static_cast<char>('a' + letter(random_));
  return s;
}

std::vector<std::string> TSmtpMailer::BuildMessage(TMailMessage& message) {
  TMessageText text;
  ComposeMessage(message, text);
  std::vector<std::string> lines;
  lines.reserve(text.lines.size());
  for (const std::string* line : text.lines) lines.push_back(*line);
  return lines;
}

void TSmtpMailer::ComposeMessage(TMailMessage& message, TMessageText& text) {
  text.lines.clear();
  text.own.clear();
  messageIndex_ = message.Index();
  std::time_t now = std::time(nullptr);
  TLocalTime local = LocalTimeOf(now);
  if (message.DateText.empty()) message.DateText = FormatMailDate(local);

  for (int i = 0; i < message.Attachments.Count(); ++i) {
    EncodeAttachment(*message.Attachments[i]);
    if (aborted_) return;
  }

  auto add = [&text](std::string line) {
    text.own.push_back(std::move(line));
    text.lines.push_back(&text.own.back());
  };

  std::vector<std::string> body;
  AppendBodyLines(message.Message, body);
  body.push_back("\r\n");  // written as CR LF CR LF: two empty lines before the signature
  AppendBodyLines(Signature, body);

  add("Message-Id: <quorvel51." + FormatMessageIdTime(local.tm) + RandomLetters(8) + "@" +
      HostName() + ">");
  if (!message.InReplyTo.empty()) add("In-Reply-To: " + message.InReplyTo);
  add("Date: " + message.DateText);
  if (message.FromName.empty()) {
    for (std::string& line : FoldHeader("From: " + message.FromMail)) add(std::move(line));
  } else {
    std::string address = message.FromMail;
    if (address.find('@') == std::string::npos) {
      const TMailAccount* account = SendingAccount();
      address += '@';
      if (account != nullptr) address += TrimBlanks(account->SMTPServer);
    }
    for (std::string& line : FoldHeader("From: " + Quoted(message.FromName) + " <" + address + ">"))
      add(std::move(line));
  }
  if (!message.ReplyTo.empty()) add("Reply-To: " + message.ReplyTo);
  add("X-Mailer: " + ApplicationTitle + " - [" + ClassName() + "]");
  for (std::string& line : FoldAddressList("TO: ", SplitRecipients(message.SendTo)))
    add(std::move(line));
  for (std::string& line : FoldHeader("Subject: " + message.Subject)) add(std::move(line));
  add("MIME-Version: 1.0");

  if (message.Attachments.Count() == 0) {
    add(kTextPartType);
    add(kTextPartEncoding);
    add("");
    for (std::string& line : body) add(std::move(line));
    return;
  }

  const std::string boundary = "---ZANTHEX" + RandomLetters(12);
  add("Content-type: multipart/mixed; boundary=\"" + boundary + "\"");
  add("");
  add("--" + boundary);
  add(kTextPartType);
  add(kTextPartEncoding);
  add("");
  for (std::string& line : body) add(std::move(line));
  for (int i = 0; i < message.Attachments.Count(); ++i) {
    const TMailAttachment& a = *message.Attachments[i];
    add("--" + boundary);
    add("Content-type: " + a.ContentType() + "; name=" + Quoted(a.FileName));
    add("Content-Transfer-Encoding: base64");
    add("Content-Disposition: inLine; filename=" + Quoted(a.FileName));
    add("");
    // The encoded lines stay on the attachment; the text only refers to them.
    for (const std::string& line : a.EncodedLines()) text.lines.push_back(&line);
  }
  add("");
  add("--" + boundary + "--");
  add("");
}

void TSmtpMailer::EncodeAttachment(TMailAttachment& attachment) {
  const std::string& path = attachment.PhysFile;
  TFile file(path);
  if (file.get() == nullptr) ThrowFileError("Cannot open file", path, errno);
  struct stat info {};
  if (fstat(fileno(file.get()), &info) != 0) ThrowFileError("Cannot open file", path, errno);
  if (!S_ISREG(info.st_mode)) ThrowFileError("Cannot open file", path, EISDIR);
  const std::int64_t size = info.st_size;
  if (OnEncodeStart) OnEncodeStart(*this, path, size);

  smtp_internal::TProgressThresholds thresholds(ProgressStep());
  encodePercent_ = 0;
  std::vector<std::string> lines;
  lines.reserve(static_cast<std::size_t>(size / kBase64LineBytes + 1));
  std::uint8_t block[kEncodeBlock];
  std::int64_t done = 0;
  const std::int64_t wholeBlocks = size / static_cast<std::int64_t>(kEncodeBlock);
  for (std::int64_t b = 0; b < wholeBlocks; ++b) {
    PumpMessages();
    if (aborted_) return;
    if (std::fread(block, 1, kEncodeBlock, file.get()) != kEncodeBlock) {
      ThrowFileError("Cannot read file", path, std::ferror(file.get()) ? errno : EIO);
    }
    for (std::size_t offset = 0; offset < kEncodeBlock; offset += kBase64LineBytes) {
      std::string line;
      line.reserve(kBase64LineChars);
      AppendBase64(block + offset, kBase64LineBytes, line);
      lines.push_back(std::move(line));
      done += static_cast<std::int64_t>(kBase64LineBytes);
      encodePercent_ = smtp_internal::RoundPercent(done, size);
      if (thresholds.Reached(encodePercent_) && OnEncodeProgress) {
        OnEncodeProgress(*this, encodePercent_, messageIndex_);
      }
      PumpMessages();
      if (aborted_) return;
    }
  }
  // The rest of the file, under one block, goes out in groups of three bytes.
  const std::size_t rest = static_cast<std::size_t>(size - done);
  if (rest > 0 && std::fread(block, 1, rest, file.get()) != rest) {
    ThrowFileError("Cannot read file", path, std::ferror(file.get()) ? errno : EIO);
  }
  std::string line;
  for (std::size_t offset = 0; offset < rest; offset += 3) {
    PumpMessages();
    if (aborted_) return;
    AppendBase64(block + offset, std::min<std::size_t>(3, rest - offset), line);
    if (line.size() == kBase64LineChars) lines.push_back(std::move(line)), line.clear();
  }
  if (!line.empty()) lines.push_back(std::move(line));
  if (encodePercent_ < 100) {
    encodePercent_ = 100;
    if (OnEncodeProgress) OnEncodeProgress(*this, encodePercent_, messageIndex_);
  }
  if (aborted_) return;
  attachment.SetEncodedLines(std::move(lines));
  if (OnEncodeend) OnEncodeend(*this);
}

}  // namespace ll
