// The word lists the demonstration data is made from: places, streets, customer names, the
// catalogue, job descriptions, invoice notes, payment kinds and the reminders.
//
// E-mail addresses use the reserved ".example" domain, so a demonstration invoice e-mailed by
// mistake goes nowhere.
#pragma once

#include <vector>

namespace ll::setup {

struct PlaceWords {
  const char* suburb;
  const char* state;
  const char* post;
};

struct CustomerWords {
  const char* name;
  const char* contact;  // a person at a business; empty for a private customer (the name is)
  const char* domain;   // e-mail domain
};

struct CatalogueWords {
  const char* code;
  const char* description;
  const char* price;  // as text, so the amount is exact
  bool taxable;
  double stock;  // products only
};

struct PaymentWords {
  const char* type;         // as the payment list offers it (stored cut to ten characters)
  const char* infoPattern;  // printf pattern for a reference number
};

struct ScheduleWords {
  int dayOffset;  // days from today; negative lies in the past
  double hour;    // time of day, for databases that kept one
  const char* description;
  bool alarm;
  bool done;
};

const std::vector<PlaceWords>& DemoPlaces();
const std::vector<const char*>& DemoStreets();
const std::vector<CustomerWords>& DemoCustomers();
const std::vector<const char*>& DemoMailboxes();
const std::vector<const char*>& DemoJobDetails();
const std::vector<CatalogueWords>& DemoServices();
const std::vector<CatalogueWords>& DemoProducts();
const std::vector<const char*>& DemoNotes();
const std::vector<PaymentWords>& DemoPaymentTypes();
const std::vector<ScheduleWords>& DemoSchedule();

}  // namespace ll::setup
