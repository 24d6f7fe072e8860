// The keyword table of the SQL dialect: 248 words matched case-insensitively against whole
// words; a keyword's number is its position. The first entry is never matched, so ABSOLUTE
// stays an ordinary word (stored queries may use it as a name).
#pragma once

#include <string_view>

namespace ll::sql {

constexpr int kKeywordCount = 248;
constexpr int kNoKeyword = 248;

// Keyword number of a word, or kNoKeyword.
int KeywordNumber(std::string_view word);
// The keyword's text in upper case ("" for kNoKeyword).
std::string_view KeywordText(int number);

// Numbers of the keywords the parser uses.
enum Kw : int {
  kwADD = 2, kwALL = 3, kwALTER = 5, kwAND = 6, kwAS = 9, kwASC = 10, kwAVG = 14, kwBETWEEN = 16,
  kwBY = 20, kwCAST = 24, kwCHAR = 26, kwCHARACTER = 27, kwCORRESPONDING = 43, kwCOUNT = 44,
  kwCREATE = 45, kwCROSS = 46, kwCURRENT_DATE = 48, kwCURRENT_TIME = 49,
  kwCURRENT_TIMESTAMP = 50, kwDATE = 53, kwDAY = 54, kwDEC = 56, kwDECIMAL = 57, kwDEFAULT = 59,
  kwDELETE = 62, kwDESC = 63, kwDISTINCT = 68, kwDOUBLE = 70, kwDROP = 71, kwEXCEPT = 76,
  kwEXISTS = 80, kwFALSE = 83, kwFLOAT = 86, kwFOR = 87, kwFROM = 90, kwFULL = 91, kwGROUP = 97,
  kwHAVING = 98, kwHOUR = 99, kwIN = 102, kwINNER = 105, kwINSERT = 108, kwINT = 109,
  kwINTEGER = 110, kwINTERSECT = 111, kwINTO = 113, kwIS = 114, kwJOIN = 116, kwKEY = 117,
  kwLEFT = 121, kwLIKE = 123, kwLOWER = 125, kwMAX = 127, kwMEMORY = 128, kwMIN = 129,
  kwMINUS = 130, kwMINUTE = 131, kwMONTH = 133, kwNATURAL = 136, kwNCHAR = 137, kwNOT = 140,
  kwNULL = 141, kwNUMERIC = 143, kwON = 146, kwOR = 150, kwORDER = 151, kwOUTER = 152,
  kwPOSITION = 157, kwPRIMARY = 161, kwREAL = 167, kwRIGHT = 172, kwSECOND = 177, kwSELECT = 179,
  kwSET = 182, kwSMALLINT = 184, kwSUBSTRING = 191, kwSUM = 192, kwTABLE = 194, kwTIME = 197,
  kwTIMESTAMP = 198, kwTO = 201, kwTOP = 202, kwTRIM = 207, kwTRUE = 208, kwUNION = 209,
  kwUNIQUE = 210, kwUNKNOWN = 211, kwUPDATE = 212, kwUPPER = 213, kwUSING = 216, kwVALUES = 218,
  kwVARCHAR = 219, kwWHERE = 224, kwYEAR = 228, kwPASSWORD = 230, kwBLOBCOMPRESSIONLEVEL = 231,
  kwBLOBBLOCKSIZE = 232, kwLASTAUTOINC = 233, kwMODIFY = 234, kwNEW = 235, kwINDEX = 236,
  kwNOCASE = 237, kwLTRIM = 238, kwRTRIM = 239, kwPOS = 240, kwLENGTH = 241, kwSYSDATE = 242,
  kwNOW = 243, kwTODATE = 244, kwTOSTRING = 245, kwAUTOINDEXES = 246, kwNOAUTOINDEXES = 247,
};

}  // namespace ll::sql
