/*
 * Keeps at most one default account in a collection and lets a holder detach the transports that
 * refer to it when it is destroyed. Deleting the default account leaves none, and DefaultAccount
 * then gives nullptr.
 */
#include "delivery/smtp/mail_account.h"

#include <algorithm>

#include "delivery/smtp/mail_host.h"

namespace ll {

void TMailAccount::SetDefault(bool value) {
  if (value && collection_ != nullptr) {
    // Every member is cleared, this one included, before the new value is stored.
    for (int i = 0; i < collection_->Count(); ++i) (*collection_)[i]->default_ = false;
  }
  default_ = value;
}

int TMailAccount::Index() const { return collection_ == nullptr ? -1 : collection_->IndexOf(this); }

TMailAccount* TMailAccounts::Add() {
  items_.push_back(std::make_unique<TMailAccount>(this));
  // Only the first account added to an empty list becomes the default.
  items_.back()->default_ = items_.size() == 1;
  return items_.back().get();
}

void TMailAccounts::Delete(int index) {
  // at() throws out_of_range for a bad index before erase could run with it.
  items_.at(index);  // range check
  items_.erase(items_.begin() + index);
}

int TMailAccounts::IndexOf(const TMailAccount* account) const {
  for (std::size_t i = 0; i < items_.size(); ++i) {
    if (items_[i].get() == account) return static_cast<int>(i);
  }
  return -1;
}

TMailAccount* TMailAccounts::DefaultAccount() const {
  for (const auto& a : items_) {
    if (a->Default()) return a.get();
  }
  return nullptr;
}

TMailAccountHolder::~TMailAccountHolder() {
  // Loops over a copy, since each call may change users_ while the loop runs.
  std::vector<TMailHost*> users = users_;
  for (TMailHost* host : users) host->SetAccountInfo(nullptr);
}

}  // namespace ll
