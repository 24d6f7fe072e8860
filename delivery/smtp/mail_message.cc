/*
 * Implements the owning lists of messages and attachments: each keeps its items in unique_ptrs and
 * hands out raw pointers that stay valid until Delete, Remove or Clear frees the item.
 */
#include "delivery/smtp/mail_message.h"

#include "delivery/smtp/mime_types.h"

namespace ll {

TMailAttachment* TMailAttachments::Add() {
  items_.push_back(std::make_unique<TMailAttachment>());
  return items_.back().get();
}

TMailAttachment* TMailAttachments::Add(const std::string& path) {
  return Add(path, TMimeTypeTable::System());
}

TMailAttachment* TMailAttachments::Add(const std::string& path, const TMimeTypeTable& types) {
  TMailAttachment* a = Add();
  a->PhysFile = path;
  std::size_t slash = path.find_last_of('/');
  // "docs/a.txt" gives "a.txt"; a path without "/" is its own name.
  a->FileName = slash == std::string::npos ? path : path.substr(slash + 1);
  a->SetContentType(types.ContentTypeFor(a->FileName));
  return a;
}

void TMailAttachments::Delete(int index) {
  // at() throws std::out_of_range for a bad index before erase can touch the vector.
  items_.at(index);  // range check
  items_.erase(items_.begin() + index);
}

// Found by a linear search of the owning list, so the value shifts when earlier messages are
// deleted.
int TMailMessage::Index() const { return collection_ == nullptr ? -1 : collection_->IndexOf(this); }

TMailMessage* TMailMessages::Add() {
  items_.push_back(std::make_unique<TMailMessage>(this));
  return items_.back().get();
}

void TMailMessages::Delete(int index) {
  items_.at(index);  // range check
  items_.erase(items_.begin() + index);
}

void TMailMessages::Remove(const TMailMessage* message) {
  int index = IndexOf(message);
  if (index >= 0) Delete(index);
}

int TMailMessages::IndexOf(const TMailMessage* message) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == message) return static_cast<int>(i);
  }
  return -1;
}

}  // namespace ll
