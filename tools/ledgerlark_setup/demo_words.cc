/*
 * Provides the fixed word lists the demonstration data is drawn from. Each list lives in a
 * function-local static vector that is built on the first call and returned by reference for the
 * rest of the run. Every string is a literal, so the const char* members point at storage that
 * never goes away and callers may keep them. Random::Pick chooses Next() % size, so any list drawn
 * that way must stay non-empty. Adding, removing or reordering entries changes what a given seed
 * picks, even though the seed itself is unchanged.
 */
#include "tools/ledgerlark_setup/demo_words.h"

namespace ll::setup {

// Suburb, state and postcode of one place sit in one entry, so a pick always yields a matching
// trio. There are twenty places, all but two in NSW.
const std::vector<PlaceWords>& DemoPlaces() {
  // A local static is initialised once, on first use, and since C++11 that initialisation is
  // thread-safe; the same holds for every list below.
  static const std::vector<PlaceWords> kPlaces = {
      {"Parramatta", "NSW", "2150"},   {"Chatswood", "NSW", "2067"},
      {"Newtown", "NSW", "2042"},      {"Manly", "NSW", "2095"},
      {"Penrith", "NSW", "2750"},      {"Hornsby", "NSW", "2077"},
      {"Bondi Junction", "NSW", "2022"}, {"Castle Hill", "NSW", "2154"},
      {"Liverpool", "NSW", "2170"},    {"Ryde", "NSW", "2112"},
      {"Dee Why", "NSW", "2099"},      {"Cronulla", "NSW", "2230"},
      {"Katoomba", "NSW", "2780"},     {"Gosford", "NSW", "2250"},
      {"Wollongong", "NSW", "2500"},   {"Queanbeyan", "NSW", "2620"},
      {"Belconnen", "ACT", "2617"},    {"Tweed Heads", "NSW", "2485"},
      {"Albury", "NSW", "2640"},       {"Wodonga", "VIC", "3690"},
  };
  return kPlaces;
}

// Twenty-five street names, with no house numbers in them.
const std::vector<const char*>& DemoStreets() {
  static const std::vector<const char*> kStreets = {
      "George Street",   "Church Street",   "Victoria Road",   "Pacific Highway",
      "Station Street",  "King Street",     "Albert Avenue",   "Railway Parade",
      "Macquarie Street", "Park Road",      "Bridge Road",     "High Street",
      "Elizabeth Drive", "Marsden Street",  "Oxford Street",   "Military Road",
      "Crown Street",    "Anzac Parade",    "Beach Road",      "Kent Street",
      "Wattle Grove",    "Banksia Close",   "Ridge Road",      "Mill Lane",
      "Harbour Street",
  };
  return kStreets;
}

// Forty customers, ten of them private, which is marked by an empty contact. Reminder texts in
// DemoSchedule name several of these customers word for word, so renaming one here leaves those
// reminders naming the old one.
const std::vector<CustomerWords>& DemoCustomers() {
  static const std::vector<CustomerWords> kCustomers = {
      {"Harbour View Cafe", "Sophie Martin", "harbourviewcafe.example"},
      {"Greenfield Dental Clinic", "Dr Anil Rao", "greenfielddental.example"},
      {"Margaret Collins", "", "mcollins.example"},
      {"Westside Motors Pty Ltd", "Gary Thompson", "westsidemotors.example"},
      {"St Brigid's Primary School", "Helen O'Connor", "stbrigids.example"},
      {"Blue Gum Childcare Centre", "Karen Wu", "bluegumchildcare.example"},
      {"Peter & Jan Nguyen", "", "nguyenfamily.example"},
      {"Coastal Realty Group", "Mark Stevens", "coastalrealty.example"},
      {"The Old Mill Bakery", "Rosa Bianchi", "oldmillbakery.example"},
      {"Fitzroy Legal Partners", "Andrew Fitzroy", "fitzroylegal.example"},
      {"David Kowalski", "", "dkowalski.example"},
      {"Summit Fitness Studio", "Jess Taylor", "summitfitness.example"},
      {"Riverside Aged Care", "Bernadette Walsh", "riversidecare.example"},
      {"Lakeside Caravan Park", "Trevor Bell", "lakesidecaravans.example"},
      {"Angela Papadopoulos", "", "apapadopoulos.example"},
      {"Northern Beaches Surf Club", "Luke Harrison", "nbsurfclub.example"},
      {"Hillcrest Veterinary Hospital", "Dr Emma Scott", "hillcrestvet.example"},
      {"Metro Print & Copy", "Raj Patel", "metroprint.example"},
      {"James & Co Accountants", "Philip James", "jamesco.example"},
      {"Sunrise Bakehouse", "Minh Tran", "sunrisebakehouse.example"},
      {"Robert Chen", "", "rchen.example"},
      {"Eastgate Shopping Village", "Centre Management", "eastgatevillage.example"},
      {"Pinewood Golf Club", "Graham Reid", "pinewoodgolf.example"},
      {"Sarah & Tom Mitchell", "", "mitchellhome.example"},
      {"Bayside Physiotherapy", "Claire Dunn", "baysidephysio.example"},
      {"Kingfisher Hotel", "Brendan Murphy", "kingfisherhotel.example"},
      {"Oakridge Community Church", "Rev. Paul Adams", "oakridgechurch.example"},
      {"Elena Rossi", "", "erossi.example"},
      {"Southern Cross Removals", "Wayne Jenkins", "sxremovals.example"},
      {"Green Thumb Nursery", "Linda Evans", "greenthumbnursery.example"},
      {"Cityline Property Management", "Natalie Brooks", "citylinepm.example"},
      {"Hugh Macdonald", "", "hmacdonald.example"},
      {"Bella Vista Restaurant", "Marco Esposito", "bellavista.example"},
      {"Ironbark Engineering", "Steve Walker", "ironbarkeng.example"},
      {"Lighthouse Books", "Fiona Grant", "lighthousebooks.example"},
      {"Priya Sharma", "", "psharma.example"},
      {"Koala Kids Preschool", "Michelle Lee", "koalakids.example"},
      {"Redgum Furniture Makers", "Ian Fraser", "redgumfurniture.example"},
      {"Tasman Boat Hire", "Craig Holloway", "tasmanboathire.example"},
      {"Wendy Clarke", "", "wclarke.example"},
  };
  return kCustomers;
}

// Six bare mailbox names, with no '@' and no domain.
const std::vector<const char*>& DemoMailboxes() {
  static const std::vector<const char*> kNames = {"accounts", "office", "admin", "info",
                                                  "reception", "manager"};
  return kNames;
}

// Twenty free-text job descriptions; none names a customer, so any of them reads sensibly for any
// customer.
const std::vector<const char*>& DemoJobDetails() {
  static const std::vector<const char*> kDetails = {
      "Kitchen renovation - power and lighting",
      "Switchboard upgrade and safety switches",
      "Annual maintenance contract",
      "Hot water system replacement",
      "Office fit-out level 2",
      "Garden and pathway lighting",
      "Air conditioning circuits",
      "Emergency and exit light testing",
      "Bathroom renovation",
      "Data cabling and network points",
      "Security lighting and sensors",
      "Shop front signage power",
      "Storm damage repairs",
      "Solar inverter connection",
      "Commercial kitchen equipment",
      "Smoke alarm compliance",
      "Pool pump and lighting",
      "Workshop three-phase power",
      "Rental property inspection",
      "Carport and shed power",
  };
  return kDetails;
}

// Every service has a stock of 0. Three are not taxable (QUOTE, CERT, PERMT), and QUOTE costs
// 0.00, so a line of it adds nothing to the net or the tax. Worked through ComputeInvoiceAmounts
// at 10 % inclusive, one hour of LAB at 85.00 gives Net 85 x 100 / 110 = 77.2727, rounded to
// 77.27, and tax 7.73; at 10 % exclusive the tax is 8.50.
const std::vector<CatalogueWords>& DemoServices() {
  static const std::vector<CatalogueWords> kServices = {
      {"LAB", "Electrician labour per hour", "85.00", true, 0},
      {"LABA", "Apprentice labour per hour", "48.00", true, 0},
      {"LABAH", "After hours labour per hour", "127.50", true, 0},
      {"CALL", "Call-out fee (metro area)", "65.00", true, 0},
      {"CALLE", "Emergency call-out fee", "140.00", true, 0},
      {"TRAV", "Travel per hour outside metro area", "55.00", true, 0},
      {"INSP", "Electrical safety inspection", "180.00", true, 0},
      {"RCDT", "RCD testing per device", "12.50", true, 0},
      {"TAGT", "Test and tag per appliance", "4.95", true, 0},
      {"EXIT", "Emergency and exit light test per fitting", "9.90", true, 0},
      {"SMKC", "Smoke alarm compliance check", "89.00", true, 0},
      {"SWBD", "Switchboard upgrade labour (fixed price)", "950.00", true, 0},
      {"HWS", "Hot water system installation labour", "320.00", true, 0},
      {"DATA", "Data point installation and termination", "110.00", true, 0},
      {"FAN", "Ceiling fan installation", "95.00", true, 0},
      {"DOWN", "Downlight installation per light", "38.00", true, 0},
      {"GPO", "Power point installation", "72.00", true, 0},
      {"AIRC", "Air conditioner circuit installation", "385.00", true, 0},
      {"FAULT", "Fault finding per hour", "92.00", true, 0},
      {"QUOTE", "Site measure and written quotation", "0.00", false, 0},
      {"DISP", "Disposal of old fittings and packaging", "35.00", true, 0},
      {"CERT", "Certificate of compliance lodgement", "45.00", false, 0},
      {"PERMT", "Council permit fee (passed on at cost)", "127.40", false, 0},
      {"SOLAR", "Solar inverter connection and commissioning", "420.00", true, 0},
      {"MAINT", "Monthly maintenance visit (contract)", "240.00", true, 0},
  };
  return kServices;
}

// SUND is the only product with a stock of 0. As a worked example at 10 % inclusive, three GPO2 at
// 14.90 give a SubTotal of 44.70 and Net 44.70 x 100 / 110 = 40.636, rounded to 40.64, which
// leaves tax of 4.06.
const std::vector<CatalogueWords>& DemoProducts() {
  static const std::vector<CatalogueWords> kProducts = {
      {"C25", "TPS cable 2.5mm twin and earth per metre", "2.85", true, 400},
      {"C15", "TPS cable 1.5mm twin and earth per metre", "1.95", true, 350},
      {"C60", "Sub-main cable 6mm per metre", "7.40", true, 120},
      {"CAT6", "Cat 6 data cable per metre", "1.10", true, 600},
      {"GPO2", "Double power point, white", "14.90", true, 85},
      {"GPOW", "Weatherproof double power point", "39.50", true, 20},
      {"SW1", "Single light switch, white", "8.75", true, 110},
      {"SW2", "Double light switch, white", "11.20", true, 70},
      {"DIM", "LED dimmer switch", "54.00", true, 18},
      {"DL10", "LED downlight 10W warm white", "24.95", true, 140},
      {"DL13", "LED downlight 13W dimmable", "32.50", true, 90},
      {"BAT", "LED batten 1200mm", "44.00", true, 35},
      {"FLD30", "LED floodlight 30W with sensor", "89.00", true, 16},
      {"FAN52", "Ceiling fan 52 inch with light", "229.00", true, 6},
      {"EXH", "Bathroom exhaust fan 250mm", "79.90", true, 12},
      {"RCD", "RCD safety switch 2 pole 40A", "68.50", true, 40},
      {"MCB16", "Circuit breaker 16A", "16.40", true, 75},
      {"MCB20", "Circuit breaker 20A", "16.40", true, 60},
      {"MCB32", "Circuit breaker 32A", "19.80", true, 30},
      {"SWB12", "Switchboard enclosure 12 pole", "145.00", true, 5},
      {"SWB24", "Switchboard enclosure 24 pole", "238.00", true, 3},
      {"SMK", "Smoke alarm 240V with battery backup", "58.00", true, 48},
      {"SMKL", "Smoke alarm 10 year lithium", "42.50", true, 36},
      {"EXIT1", "LED exit sign with battery", "118.00", true, 9},
      {"EMG", "Emergency light, recessed", "96.00", true, 14},
      {"DPT", "Data wall plate with Cat 6 jack", "18.60", true, 65},
      {"CON", "Conduit 20mm per 4 metre length", "6.30", true, 150},
      {"JBOX", "Junction box 4 terminal", "4.20", true, 200},
      {"ISOL", "Outdoor isolator 20A", "36.90", true, 22},
      {"SURGE", "Surge protection module", "112.00", true, 8},
      {"TIMR", "Digital time switch", "74.00", true, 10},
      {"USB", "Power point with USB charger", "46.90", true, 28},
      {"HWS50", "Electric hot water unit 50 litre", "689.00", true, 2},
      {"SUND", "Sundry fixings and consumables", "15.00", true, 0},
      {"TAG", "Test tags (pack of 100)", "22.00", true, 12},
  };
  return kProducts;
}

// Eight notes. None carries a customer, number or amount, so none of them needs filling in.
const std::vector<const char*>& DemoNotes() {
  static const std::vector<const char*> kNotes = {
      "Thank you for your business",
      "Payment due within 30 days",
      "Please quote the invoice number with your payment",
      "Quotation valid for 30 days",
      "Work completed as per quotation",
      "Certificate of compliance attached",
      "Balance of deposit invoice",
      "Thank you - we appreciate prompt payment",
  };
  return kNotes;
}

// Eight payment kinds. Direct Deposit appears twice with different reference patterns, so a
// uniform pick from this list chooses it one time in four. Cut to ten characters, "Direct Deposit"
// is stored as "Direct Dep", while "MasterCard" fits exactly. Each pattern takes one int, and
// "%06d" pads to six digits, so 4821 prints as "Chq 004821".
const std::vector<PaymentWords>& DemoPaymentTypes() {
  static const std::vector<PaymentWords> kTypes = {
      {"Cash", "Receipt %d"},
      {"Check", "Chq %06d"},
      {"BankCard", "Auth %06d"},
      {"MasterCard", "Auth %06d"},
      {"Visa", "Auth %06d"},
      {"Direct Deposit", "Ref %d"},
      {"Direct Deposit", "EFT %d"},
      {"Other", "Contra %d"},
  };
  return kTypes;
}

// Twenty-four reminders, not quite in date order (-9 follows -6). Hours are decimal, so 7.5 is
// 7:30 and 16.5 is 16:30. Five fall on today. Three of those have Alarm set and are not Done,
// which makes them the ones DemoSummary::dueToday counts; one is already done and one has no
// alarm. The eight earliest are done, the three from nine days to one day ago are still open, and
// every future entry is open. The same description appears at -31 (done) and at 30 (open).
const std::vector<ScheduleWords>& DemoSchedule() {
  static const std::vector<ScheduleWords> kSchedule = {
      {-58, 9, "Order cable drums for Ironbark Engineering job", true, true},
      {-45, 14, "Test and tag at Metro Print & Copy", true, true},
      {-40, 8, "Van service at the dealer", true, true},
      {-31, 10, "Lodge quarterly tax statement", true, true},
      {-26, 7.5, "Exit light testing at Riverside Aged Care", true, true},
      {-19, 16, "Renew public liability insurance", true, true},
      {-12, 11, "Follow up quotation for Pinewood Golf Club", true, true},
      {-6, 15, "Collect switchboard enclosure from wholesaler", true, true},
      {-9, 9, "Chase overdue account: Westside Motors", true, false},
      {-4, 13, "Call supplier about downlight back order", true, false},
      {-1, 17, "Send compliance certificates to Coastal Realty", true, false},
      {0, 8, "Smoke alarm checks at Koala Kids Preschool", true, false},
      {0, 12, "Call Harbour View Cafe about kitchen quote", true, false},
      {0, 16.5, "Bank the cheques from this week", true, false},
      {0, 7, "Load van for Tasman Boat Hire job", true, true},
      {0, 18, "Pick up new ladder", false, false},
      {1, 8, "Switchboard upgrade at Margaret Collins", true, false},
      {3, 9, "Monthly maintenance visit: Eastgate Shopping Village", true, false},
      {5, 10, "Apprentice TAFE day", false, false},
      {8, 14, "Quote site measure at Bella Vista Restaurant", true, false},
      {12, 9, "Annual test and tag at Summit Fitness Studio", true, false},
      {16, 11, "Electrical licence renewal due", true, false},
      {21, 8, "Solar inverter connection at Redgum Furniture Makers", true, false},
      {30, 10, "Lodge quarterly tax statement", true, false},
  };
  return kSchedule;
}

}  // namespace ll::setup
