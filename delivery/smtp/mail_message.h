// Outgoing messages and their attached files.
//
// A transport owns a `TMailMessages` list; each `TMailMessage` owns its `TMailAttachments`.
// Messages are plain data: the transport turns them into Internet message text when it sends.
#pragma once

#include <memory>
#include <string>
#include <vector>

namespace ll {

class TMimeTypeTable;

class TMailAttachment {
 public:
  std::string PhysFile;  // full path of the file
  std::string FileName;  // the name without its folder, as the recipient sees it

  // Set from the file's extension when the attachment is added from a path.
  const std::string& ContentType() const { return contentType_; }
  void SetContentType(const std::string& value) { contentType_ = value; }

  // The Base64 lines of the file, filled while the message is built.
  const std::vector<std::string>& EncodedLines() const { return encodedLines_; }
  void SetEncodedLines(std::vector<std::string> lines) { encodedLines_ = std::move(lines); }

 private:
  std::string contentType_ = "application/octet-stream";
  std::vector<std::string> encodedLines_;
};

class TMailAttachments {
 public:
  TMailAttachments() = default;
  TMailAttachments(const TMailAttachments&) = delete;
  TMailAttachments& operator=(const TMailAttachments&) = delete;

  // An empty attachment at the end.
  TMailAttachment* Add();
  // The file at `path`: `FileName` is its last component, the content type the one the system's
  // table registers for its extension ("application/octet-stream" when none).
  TMailAttachment* Add(const std::string& path);
  // The same with the content type looked up in `types`.
  TMailAttachment* Add(const std::string& path, const TMimeTypeTable& types);

  int Count() const { return static_cast<int>(items_.size()); }
  TMailAttachment* operator[](int index) const { return items_.at(index).get(); }
  void Delete(int index);
  void Clear() { items_.clear(); }

 private:
  std::vector<std::unique_ptr<TMailAttachment>> items_;
};

class TMailMessages;

class TMailMessage {
 public:
  explicit TMailMessage(TMailMessages* collection = nullptr) : collection_(collection) {}

  std::string FromMail;              // the sender's address
  std::string FromName;              // the sender's display name; may be empty
  std::string ReplyTo;
  std::string SendTo;                // one or more addresses separated by ";"
  std::string Subject;
  std::vector<std::string> Message;  // the body lines
  TMailAttachments Attachments;

  std::string InReplyTo;  // empty unless a caller sets it
  std::string DateText;   // set when the message is sent

  // Position in the transport's list, -1 when outside one.
  int Index() const;

 private:
  TMailMessages* collection_;
};

class TMailMessages {
 public:
  TMailMessages() = default;
  TMailMessages(const TMailMessages&) = delete;
  TMailMessages& operator=(const TMailMessages&) = delete;

  TMailMessage* Add();
  int Count() const { return static_cast<int>(items_.size()); }
  TMailMessage* operator[](int index) const { return items_.at(index).get(); }
  // Frees the message at `index`.
  void Delete(int index);
  // Frees `message` when it belongs to this list.
  void Remove(const TMailMessage* message);
  void Clear() { items_.clear(); }
  int IndexOf(const TMailMessage* message) const;

 private:
  std::vector<std::unique_ptr<TMailMessage>> items_;
};

}  // namespace ll
