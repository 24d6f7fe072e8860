/*
 * Turns a report template and its datasets into prepared pages. A Builder first compiles every
 * band once: it splits and parses memo brackets, group conditions and bar code or check box
 * expressions, resolves field columns and registers each aggregate node. It then walks the master
 * dataset record by record, comparing group keys to close footers and open headers, laying out and
 * placing the record's band, and repeating detail bands over their own datasets. Placing splits
 * bands across pages and repeats the fixed bands on each new page. The Builder is also the value
 * source that expressions read fields, variables and aggregates through. BuildReport chooses a
 * single pass, a pass with deferred page bands, or a counting pass followed by a full one,
 * depending on where TOTALPAGES appears.
 */
#include "framework/report/report_prepare.h"

#include <strings.h>

#include <algorithm>
#include <functional>
#include <cmath>
#include <unordered_map>

#include "framework/core/date_time.h"
#include "framework/core/format_settings.h"
#include "framework/report/report_format.h"
#include "framework/report/text_measure.h"

namespace ll::report {
namespace {

// StartPage raises EReportError once this many pages exist, which stops a report that keeps asking
// for new pages.
constexpr int kMaxPages = 100000;
// How much unused room a memo line's text may bring into the prepared page.
constexpr size_t kSpareLineRoom = 15;

// A template object prepared for repeated layout. A bracket whose text does not parse keeps a null
// expr, and its message goes to parseErrors; EvaluatePart then tries the text as a variable name.
// The view pointer refers into the input template, which must outlive the Builder.
struct CompiledView {
  const TfrView* view = nullptr;
  TfrPdfFace face = TfrPdfFace::Helvetica;  // the face its font prints with, found once
  std::vector<std::vector<TfrMemoPart>> lines;
  std::vector<std::string> parseErrors;  // per part, for bracket contents that are no expression
  std::unique_ptr<TfrExprNode> expr;     // bar code and check box
};

// A template band with its compiled objects. groupLevel is -1 outside groups, and a group footer
// gets the level it closes. hasAggregates makes the master band be laid out again after
// Accumulate, so its aggregates include the record it prints.
struct CompiledBand {
  const TfrBand* band = nullptr;
  std::vector<CompiledView> views;
  int groupLevel = -1;
  bool hasAggregates = false;
};

// Running state of one aggregate node. sum, min and max stay empty until a non-null value arrives.
// count grows for every record, null values included, so AVG divides by it. scope and groupLevel
// decide when StartPage or the group header loop resets the state.
struct Aggregate {
  const TfrExprNode* node = nullptr;
  TfrAggregateScope scope = TfrAggregateScope::Report;
  int groupLevel = -1;
  TVariant sum, min, max;
  int64_t count = 0;
  void Reset() {
    sum = min = max = TVariant();
    count = 0;
  }
};

// A laid-out band. Its objects are moved onto a page when the band is placed whole, and copied in
// pieces when it is split.
struct BandInstance {
  int height = 0;
  std::vector<TfrPreparedObject> objects;  // Y relative to the band's top
};

// ASCII lowering; it builds the snapshot's keys, so fields are matched there in any letter case.
std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Thrown by Run when deferred page bands were asked for but cannot be used; BuildReport catches it
// and falls back to the two passes.
struct NotDeferrable {};

// One build of one report. The input is held by reference and must outlive Run. Run is meant to be
// called once per Builder, because Compile appends to its band lists and the page state is never
// reset.
class Builder : public TfrValueSource {
 public:
  Builder(const TfrPrepareInput& in, int totalPages, bool countOnly, bool deferPageBands = false)
      : in_(in), totalPages_(totalPages), countOnly_(countOnly), defer_(deferPageBands) {}

  // The order is fixed: compile, check whether deferral is possible, open the first page, run the
  // master records, then print the master footers and the summary, close the last page, and fill
  // in any deferred page bands.
  TfrPreparedReport Run() {
    Compile();
    if (defer_ && !PageBandsReadNoRecord()) throw NotDeferrable{};
    const TfrPageSettings& p = in_.Template.Page;
    // This is the lowest y that body bands may reach. For example, a page 1072 high with a bottom
    // margin of 38 and a page footer 40 high gives 994.
    bottom_ = p.Height - p.MarginBottom - (pageFooter_ ? pageFooter_->band->Height : 0);
    StartPage();
    if (masterData_) RunMaster();
    for (CompiledBand* b : masterFooters_) Put(Layout(*b), b);
    if (summary_) Put(Layout(*summary_), summary_);
    EndPage();
    if (defer_) PlaceDeferred();
    return std::move(out_);
  }

  // --- TfrValueSource ---
  TVariant FieldValue(const std::string& dataSet, const std::string& field) override {
    auto cached = dataSetCache_.find(dataSet);
    // A dataset that does not exist is cached as null as well, so each name is searched for only
    // once.
    TfrDataset* ds = cached != dataSetCache_.end() ? cached->second : (dataSetCache_[dataSet] = FindDataSet(dataSet));
    if (!ds) throw EReportError("Unknown dataset \"" + dataSet + "\" in " + dataSet + ".\"" + field + "\"");
    if (!ds->HasField(field))
      throw EReportError("Unknown field \"" + field + "\" of dataset \"" + dataSet + "\"");
    // While the group footers and later bands print, the master dataset already stands on the next
    // record, or at its end. The snapshot then answers with the previous record's value. A field
    // missing from the snapshot falls through to the current record.
    if (snapshotActive_ && ds == masterSet_) {
      auto it = snapshot_.find(Lower(field));
      if (it != snapshot_.end()) return it->second;
    }
    return ds->FieldValue(field);
  }

  TVariant FieldValue(const TfrExprNode& n) override {
    // Nodes that ResolveFields gave no slot (unknown dataset or field) take the named path, which
    // raises the error naming them.
    if (n.fieldSlot < 0) return FieldValue(n.name, n.field);
    const FieldSlot& slot = fieldSlots_[static_cast<size_t>(n.fieldSlot)];
    if (snapshotActive_ && slot.set == masterSet_) {
      auto it = snapshot_.find(slot.lower);
      if (it != snapshot_.end()) return it->second;
    }
    // A column of -1 means the dataset gave no index for the field, so it is read by name.
    return slot.column >= 0 ? slot.set->FieldValueAt(slot.column) : slot.set->FieldValue(n.field);
  }

  bool VariableValue(const std::string& name, TVariant& value) override {
    // The callback is asked first. If it leaves the value empty, the name passes on to the globals
    // and then to the engine's own names, so a callback cannot give a variable an empty value.
    if (in_.OnGetValue) {
      TVariant slot;
      in_.OnGetValue(name, slot);
      if (!slot.IsEmpty()) {
        value = slot;
        return true;
      }
    }
    auto it = in_.Globals.find(name);
    if (it != in_.Globals.end()) {
      value = it->second;
      return true;
    }
    // The engine's names match in any letter case, but only after the callback and the globals, so
    // a global of the same name takes precedence.
    if (strcasecmp(name.c_str(), "PAGE#") == 0 || strcasecmp(name.c_str(), "PAGE") == 0) {
      value = TVariant(pageNo_);
      return true;
    }
    if (strcasecmp(name.c_str(), "TOTALPAGES") == 0) {
      // totalPages_ is 0 in a single pass and the first pass's page count in a second pass. With
      // deferred page bands, PlaceDeferred sets it before laying them out.
      value = TVariant(totalPages_);
      return true;
    }
    if (strcasecmp(name.c_str(), "LINE#") == 0) {
      // The number of master records reached so far; it is raised at the top of each record,
      // before the group keys are evaluated.
      value = TVariant(lineNo_);
      return true;
    }
    if (strcasecmp(name.c_str(), "DATE") == 0) {
      value = TVariant::FromDateTime(Date());
      return true;
    }
    return false;
  }

  // Answers from the state Accumulate built. MIN and MAX give 0 before any value arrives. AVG
  // keeps a Currency sum in Currency. Any other name falls through to the sum, which gives
  // Currency 0 when it is still empty.
  TVariant AggregateValue(const TfrExprNode& node) override {
    const Aggregate& a = aggregates_[static_cast<size_t>(node.aggregateId)];
    const std::string_view name(node.name);
    if (name == "COUNT") return TVariant(a.count);
    if (name == "MIN") return a.min.IsEmpty() ? TVariant(0) : a.min;
    if (name == "MAX") return a.max.IsEmpty() ? TVariant(0) : a.max;
    if (name == "AVG") {
      if (a.count == 0) return TVariant(0);
      if (a.sum.VarType() == varCurrency) return TVariant(a.sum.AsCurrency() / Currency(static_cast<int>(a.count)));
      return TVariant(a.sum.AsFloat() / static_cast<double>(a.count));
    }
    return a.sum.IsEmpty() ? TVariant(Currency(0)) : a.sum;
  }

 private:
  // Case-insensitive; the first dataset in input order with that name wins.
  TfrDataset* FindDataSet(const std::string& name) const {
    for (TfrDataset* d : in_.DataSets)
      if (strcasecmp(d->Name().c_str(), name.c_str()) == 0) return d;
    return nullptr;
  }

  // Band pointers are taken only after every CompiledBand exists, so they stay valid. The first
  // band of each single type is used and later ones are ignored. Detail bands, group headers,
  // group footers and master footers are all kept, in file order.
  void Compile() {
    const TfrTemplate& t = in_.Template;
    bands_.reserve(t.Bands.size());
    std::vector<int> headerLevels;
    int footers = 0;
    for (const TfrBand& b : t.Bands) {
      bands_.emplace_back();
      CompiledBand& cb = bands_.back();
      cb.band = &b;
      if (b.Type == TfrBandType::GroupHeader) cb.groupLevel = static_cast<int>(groupHeaders_.size());
    }
    for (CompiledBand& cb : bands_) {
      switch (cb.band->Type) {
        case TfrBandType::ReportTitle: if (!title_) title_ = &cb; break;
        case TfrBandType::PageHeader: if (!pageHeader_) pageHeader_ = &cb; break;
        case TfrBandType::PageFooter: if (!pageFooter_) pageFooter_ = &cb; break;
        case TfrBandType::ColumnHeader: if (!columnHeader_) columnHeader_ = &cb; break;
        case TfrBandType::MasterHeader: if (!masterHeader_) masterHeader_ = &cb; break;
        case TfrBandType::MasterData: if (!masterData_) masterData_ = &cb; break;
        case TfrBandType::DetailData: details_.push_back(&cb); break;
        case TfrBandType::GroupHeader: groupHeaders_.push_back(&cb); break;
        case TfrBandType::GroupFooter: groupFootersInFile_.push_back(&cb); break;
        case TfrBandType::MasterFooter: masterFooters_.push_back(&cb); break;
        case TfrBandType::Summary: if (!summary_) summary_ = &cb; break;
      }
    }
    // The first footer in the file closes the innermost group.
    int levels = static_cast<int>(groupHeaders_.size());
    groupFooters_.assign(static_cast<size_t>(levels), nullptr);
    for (CompiledBand* f : groupFootersInFile_) {
      // Footers are matched from the innermost level outward. With three group headers, the first
      // footer closes level 2, the second level 1 and the third level 0. A fourth footer stays at
      // -1, and a level without a footer stays null.
      int level = levels - 1 - footers++;
      if (level < 0) break;
      f->groupLevel = level;
      groupFooters_[static_cast<size_t>(level)] = f;
    }
    // A group condition that fails to parse stops the build, unlike a memo bracket, whose failure
    // is only recorded.
    for (CompiledBand* h : groupHeaders_) {
      try {
        groupConditions_.push_back(ParseExpression(h->band->Condition));
        ResolveFields(*groupConditions_.back());
      } catch (const EReportError& e) {
        throw EReportError(std::string("Group header condition: ") + e.what());
      }
    }
    (void)headerLevels;
    // This runs after the footers get their levels, because RegisterAggregates copies
    // cb.groupLevel and DefaultScope reads it.
    for (CompiledBand& cb : bands_) CompileBand(cb);
  }

  // The scope an aggregate written without a scope argument gets from its band. For example,
  // SUM(x) in a page footer restarts on each page, and in a master footer it runs over the whole
  // report.
  TfrAggregateScope DefaultScope(const CompiledBand& cb) const {
    switch (cb.band->Type) {
      case TfrBandType::GroupHeader:
      case TfrBandType::GroupFooter:
        return cb.groupLevel >= 0 ? TfrAggregateScope::Group : TfrAggregateScope::Report;
      case TfrBandType::PageHeader:
      case TfrBandType::PageFooter:
        return TfrAggregateScope::Page;
      default:
        return TfrAggregateScope::Report;
    }
  }

  // Field names are looked up once per preparation, not at every record. A field the datasets
  // do not have keeps no slot: evaluating it raises the error naming it, as before.
  void ResolveFields(TfrExprNode& root) {
    // Each field node found gets an index into fieldSlots_. The slot holds the dataset, the column
    // from FieldIndex and the lowered name the snapshot is keyed by.
    VisitNodes(root, [&](TfrExprNode& n) {
      if (n.kind != TfrExprNode::Field) return;
      TfrDataset* ds = FindDataSet(n.name);
      if (!ds || !ds->HasField(n.field)) return;
      n.fieldSlot = static_cast<int>(fieldSlots_.size());
      fieldSlots_.push_back({ds, ds->FieldIndex(n.field), Lower(n.field)});
    });
  }

  // Every aggregate node gets its own state, even when two cells hold the same expression. A Group
  // scope in a band with no group level falls back to Report.
  void RegisterAggregates(CompiledBand& cb, TfrExprNode& root) {
    ResolveFields(root);
    VisitNodes(root, [&](TfrExprNode& n) {
      if (n.kind != TfrExprNode::Aggregate) return;
      Aggregate a;
      a.node = &n;
      a.scope = n.scope == TfrAggregateScope::Default ? DefaultScope(cb) : n.scope;
      a.groupLevel = cb.groupLevel;
      if (a.scope == TfrAggregateScope::Group && a.groupLevel < 0) a.scope = TfrAggregateScope::Report;
      n.aggregateId = static_cast<int>(aggregates_.size());
      aggregates_.push_back(a);
      cb.hasAggregates = true;
    });
  }

  // A memo bracket that fails to parse is recorded and evaluated later. A bar code or check box
  // expression that fails to parse raises at once. parsed is set either way, so the part is not
  // parsed again.
  void CompileBand(CompiledBand& cb) {
    for (const TfrView& v : cb.band->Objects) {
      CompiledView cv;
      cv.view = &v;
      cv.face = FaceOfFont(v.Font.Name);
      if (v.IsMemo()) {
        for (const std::string& line : v.Memo) {
          cv.lines.push_back(SplitMemoLine(line));
          for (TfrMemoPart& part : cv.lines.back()) {
            if (!part.isExpression) continue;
            try {
              part.expr = ParseExpression(part.text);
              RegisterAggregates(cb, *part.expr);
            } catch (const EReportError& e) {
              part.expr.reset();
              cv.parseErrors.push_back(e.what());
            }
            part.parsed = true;
          }
        }
      } else if ((v.Kind == TfrObjectKind::BarCode || v.Kind == TfrObjectKind::CheckBox) && !v.Expression.empty()) {
        cv.expr = ParseExpression(v.Expression);
        RegisterAggregates(cb, *cv.expr);
      }
      cb.views.push_back(std::move(cv));
    }
  }

  // There are three cases. For a parsed expression, the callback may answer for the whole bracket
  // text. For a bare name, the variables are tried first and then the expression. For unparsed
  // text, only a variable can answer. For example, [0 Days] does not parse but reads the variable
  // "0 Days", while a missing one raises "Unknown variable".
  std::string EvaluatePart(const TfrMemoPart& part, const TfrView& v) {
    TVariant value;
    if (part.expr && part.expr->kind != TfrExprNode::Variable) {
      // A field or an expression: the value request may still answer the whole text; globals
      // and the engine's own names are single names and cannot.
      if (!in_.OnGetValue) return FormatValue(Evaluate(*part.expr, *this), v.DisplayFormat, v.HideZero);
      // The callback receives the bracket's full text, such as DB_Invoice.Number, and an empty
      // answer falls back to evaluating it.
      in_.OnGetValue(part.text, value);
      if (value.IsEmpty()) value = Evaluate(*part.expr, *this);
      return FormatValue(value, v.DisplayFormat, v.HideZero);
    }
    if (!VariableValue(part.text, value)) {
      if (!part.expr) {
        // Not an expression and no variable of that name.
        std::string t = part.text;
        // Text holding none of these characters is taken as a misspelt name. Otherwise the parse
        // is repeated, so that its syntax message is what the user sees.
        bool plainName = t.find_first_of("()+*/=<>'\".,") == std::string::npos;
        if (plainName) throw EReportError("Unknown variable \"" + t + "\"");
        ParseExpression(t);  // raises the syntax error
      }
      value = Evaluate(*part.expr, *this);
    }
    return FormatValue(value, v.DisplayFormat, v.HideZero);
  }

  // What a placed object keeps of its template object: everything but the template text.
  static void CopyForPage(const TfrView& v, TfrView& out) {
    out.Kind = v.Kind;
    out.Name = v.Name;
    out.X = v.X;
    out.Y = v.Y;
    out.Width = v.Width;
    out.Height = v.Height;
    out.FillColor = v.FillColor;
    out.FrameTyp = v.FrameTyp;
    out.FrameStyle = v.FrameStyle;
    out.FrameWidth = v.FrameWidth;
    out.FrameColor = v.FrameColor;
    out.Font = v.Font;
    out.Align = v.Align;
    out.WordWrap = v.WordWrap;
    out.Stretch = v.Stretch;
    out.HideZero = v.HideZero;
    out.SkipEmpty = v.SkipEmpty;
    out.Picture = v.Picture;
    out.KeepAspect = v.KeepAspect;
    out.Checked = v.Checked;
    out.Shape = v.Shape;
  }

  BandInstance Layout(CompiledBand& cb) {
    BandInstance inst;
    inst.objects.reserve(cb.views.size());
    inst.height = LayoutInto(cb, inst.objects);
    return inst;
  }

  // Lays the band's objects out at the end of `objects` (Y relative to the band's top) and
  // returns the band's height.
  int LayoutInto(CompiledBand& cb, std::vector<TfrPreparedObject>& objects) {
    // Entries before `first` belong to other bands (page_.Objects on the in-place path), so the
    // stretch pass below starts here.
    const size_t first = objects.size();
    const TfrBand& band = *cb.band;
    int height = band.Height;
    bool stretched = false;
    for (CompiledView& cv : cb.views) {
      const TfrView& v = *cv.view;
      // Made in place, so the object is not moved here.
      TfrPreparedObject& po = objects.emplace_back();
      CopyForPage(v, po.View);
      try {
        switch (v.Kind) {
          case TfrObjectKind::Memo:
            LayoutMemo(cv, po);
            if (po.View.Height > v.Height) stretched = true;
            break;
          case TfrObjectKind::Line:
            // A line with no width is drawn as the left side of its frame, and any other line as
            // the top side with height 0. Emit relies on height 0 to recognise a horizontal line.
            if (v.Width == 0) {
              po.View.FrameTyp = kfrFrameLeft;
            } else {
              po.View.Height = 0;
              po.View.FrameTyp = kfrFrameTop;
            }
            break;
          case TfrObjectKind::BarCode: {
            std::string text = cv.expr ? Evaluate(*cv.expr, *this).AsString() : std::string();
            // An empty bar code value removes the object from the page and leaves the band's
            // height as it is.
            if (text.empty()) {
              objects.pop_back();
              continue;
            }
            Code128SymbolsCheck(text);
            po.View.Memo = {text};
            break;
          }
          case TfrObjectKind::CheckBox:
            // Without an expression, the template's Checked value prints as it stands.
            if (cv.expr) po.View.Checked = Truthy(Evaluate(*cv.expr, *this));
            break;
          default:
            break;
        }
      } catch (const EReportError& e) {
        // The error gains the object's name, or its kind when it has none, and the band type. An
        // example is "... (object \"Total\" in band MasterData)".
        std::string who = v.Name.empty() ? std::string(ObjectKindName(v.Kind)) : "\"" + v.Name + "\"";
        throw EReportError(std::string(e.what()) + " (object " + who + " in band " + BandTypeName(band.Type) + ")");
      }
      // The band reaches the lowest object bottom. For example, a band 20 high whose memo at Y 2
      // stretched to 40 becomes 42 high.
      height = std::max(height, po.View.Y + po.View.Height);
    }
    // This runs only when a memo grew. Stretching memos, and frames or shapes reaching the old
    // foot, extend to the new height; pictures and horizontal lines do not. In the example above,
    // a rectangle at Y 0 that is 20 high grows to 42.
    if (stretched && height > band.Height) {
      // Cells that stretch, and lines and boxes reaching the band's foot, follow its new height.
      for (size_t i = first; i < objects.size(); ++i) {
        TfrPreparedObject& o = objects[i];
        const TfrView& v = o.View;
        bool reachesFoot = v.Y + v.Height >= band.Height;
        if ((v.IsMemo() && v.Stretch) || (!v.IsMemo() && reachesFoot && v.Kind != TfrObjectKind::Picture &&
                                          !(v.Kind == TfrObjectKind::Line && v.Width > 0)))
          o.View.Height = std::max(o.View.Height, height - v.Y);
      }
    }
    return height;
  }

  // Only bytes 32 to 126 pass, so a multibyte UTF-8 character raises the error.
  static void Code128SymbolsCheck(const std::string& text) {
    for (char c : text)
      if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
        throw EReportError("Bar code text holds a character Code 128 cannot encode");
  }

  // Each template line is evaluated, and is dropped when SkipEmpty is set and it holds only blanks
  // and tabs. It is then broken into printed lines. Text without '\n' that fits takes a short
  // path. Anything else is split at each '\n' (a trailing '\r' removed) and word-wrapped paragraph
  // by paragraph.
  void LayoutMemo(CompiledView& cv, TfrPreparedObject& po) {
    const TfrView& v = *cv.view;
    // The lines go straight into the placed object; their places are set once all are known.
    std::vector<TfrPreparedLine>& lines = po.Lines;
    auto add = [&lines](std::string&& text) { lines.emplace_back().Text = std::move(text); };
    // The usable width in points, with 4 points of padding taken off, and never less than 1.
    double width = std::max(1.0, v.Width * kPointsPerUnitX - 4);
    std::string text;
    for (const std::vector<TfrMemoPart>& parts : cv.lines) {
      if (parts.size() == 1 && parts[0].isExpression) {
        text = EvaluatePart(parts[0], v);
      } else {
        text.clear();
        for (const TfrMemoPart& part : parts) text += part.isExpression ? EvaluatePart(part, v) : part.text;
      }
      if (v.SkipEmpty && text.find_first_not_of(" \t") == std::string::npos) continue;
      if (text.find('\n') == std::string::npos) {
        // One paragraph on one line (nearly every cell): the text itself becomes the line.
        size_t size = text.size();
        if (size > 0 && text[size - 1] == '\r') --size;
        bool oneLine = !v.WordWrap || FitsOnOneLine(cv.face, v.Font, std::string_view(text.data(), size), width);
        if (oneLine) {
          if (v.WordWrap) {
            size_t end = std::string_view(text.data(), size).find_last_not_of(' ');
            size = end == std::string_view::npos ? 0 : end + 1;
          }
          // Moved when it has no more room than its text needs (the prepared pages keep it), so
          // a text grown piece by piece is copied to its size instead.
          if (text.capacity() - size <= kSpareLineRoom) {
            text.resize(size);
            add(std::move(text));
            text = std::string();
          } else {
            add(std::string(text, 0, size));
          }
          continue;
        }
      }
      std::string_view rest = text;
      while (true) {
        size_t nl = rest.find('\n');
        std::string_view para = rest.substr(0, nl);
        if (!para.empty() && para.back() == '\r') para.remove_suffix(1);
        if (v.WordWrap) {
          wrapped_.clear();
          WrapText(v.Font, para, width, wrapped_);
          for (std::string& l : wrapped_) add(std::move(l));
        } else {
          add(std::string(para));
        }
        if (nl == std::string_view::npos) break;
        rest.remove_prefix(nl + 1);
      }
    }
    double lh = LineHeightUnits(v.Font);
    // The lines plus 2 units of padding: with a line height of 11.5, three lines need ceil(36.5) =
    // 37. A stretching memo only ever grows. A fixed one keeps floor((Height - 1) / lh) lines, at
    // least 1; a memo 20 high keeps floor(19 / 11.5) = 1 line.
    int needed = static_cast<int>(std::ceil(static_cast<double>(lines.size()) * lh + 2));
    if (v.Stretch && needed > v.Height) {
      po.View.Height = needed;
    } else if (!v.Stretch) {
      size_t fit = static_cast<size_t>(std::max(1.0, std::floor((v.Height - 1) / lh)));
      if (lines.size() > fit) lines.resize(fit);
    }
    for (size_t i = 0; i < lines.size(); ++i) {
      lines[i].X = v.X;
      // One unit of top padding, then one line height per line: the third line (i = 2) sits at v.Y
      // + round(1 + 23) = v.Y + 24.
      lines[i].Y = v.Y + static_cast<int>(std::lround(1 + static_cast<double>(i) * lh));
    }
  }

  // --- Pages ---

  void StartPage() {
    if (static_cast<int>(out_.Pages.size()) >= kMaxPages)
      throw EReportError("The report has more than " + std::to_string(kMaxPages) + " pages");
    const TfrPageSettings& p = in_.Template.Page;
    // A page takes about as many objects as the one before: room for them up front saves
    // moving every object as the list grows.
    size_t room =
        out_.Pages.empty() ? 256 : std::max<size_t>(256, out_.Pages.back().Objects.size() + 16);
    // The counting pass reserves nothing, because its pages are never filled.
    page_ = TfrPreparedPage{};
    if (!countOnly_) page_.Objects.reserve(room);
    page_.Width = p.Width;
    page_.Height = p.Height;
    ++pageNo_;
    y_ = p.MarginTop;
    // Page-scope aggregates restart here, before any band on the new page is laid out.
    for (Aggregate& a : aggregates_)
      if (a.scope == TfrAggregateScope::Page) a.Reset();
    // The fixed bands go in this order: page header, title (first page only), column header, and
    // then, inside the master run, the master header and the headers of the open groups when they
    // repeat.
    if (pageHeader_ && (pageNo_ > 1 || pageHeader_->band->OnFirstPage)) {
      if (defer_) {
        // The header's height is reserved now and the aggregates are copied, so the header laid
        // out later shows this page's values.
        deferred_.push_back({out_.Pages.size(), y_, pageHeader_, pageNo_, aggregates_});
        y_ += pageHeader_->band->Height;
      } else {
        PlaceFixed(Layout(*pageHeader_));
      }
    }
    if (pageNo_ == 1 && title_) PlaceFixed(Layout(*title_));
    if (columnHeader_) PlaceFixed(Layout(*columnHeader_));
    if (inMaster_) {
      if (masterHeader_ && masterHeader_->band->RepeatOnNewPage) PlaceFixed(Layout(*masterHeader_));
      for (int level = 0; level < openGroups_; ++level) {
        CompiledBand* h = groupHeaders_[static_cast<size_t>(level)];
        if (h->band->RepeatOnNewPage) PlaceFixed(Layout(*h));
      }
    }
    // Everything above this belongs to fixed bands. Put and PlaceMaster read y_ > contentTop_ as
    // "the page already holds body bands".
    contentTop_ = y_;
  }

  void EndPage() {
    if (pageFooter_ && defer_) {
      // The footer sits at the page's foot, or just below the content when fixed bands pushed y_
      // past that point. With a page 1072 high, a margin of 38 and a footer 40 high, that is 994.
      int top = std::max(y_, in_.Template.Page.Height - in_.Template.Page.MarginBottom - pageFooter_->band->Height);
      deferred_.push_back({out_.Pages.size(), top, pageFooter_, pageNo_, aggregates_});
    } else if (pageFooter_) {
      BandInstance f = Layout(*pageFooter_);
      int top = std::max(y_, in_.Template.Page.Height - in_.Template.Page.MarginBottom - f.height);
      Emit(f, top, 0, f.height);
      if (countOnly_) page_.Objects.clear();
    }
    out_.Pages.push_back(std::move(page_));
  }

  // Whether the page header and footer read no master record (but through aggregates) and no
  // LINE#, and keep their heights.
  bool PageBandsReadNoRecord() {
    // This is the same master dataset that RunMaster iterates: the master band's dataset, or the
    // main dataset when it names none.
    const std::string& name = masterData_ && !masterData_->band->DataSet.empty() ? masterData_->band->DataSet : in_.MainDataSet;
    TfrDataset* master = FindDataSet(name);
    bool ok = true;
    // Aggregate subtrees are skipped, because their values are copied per page. Fields of datasets
    // other than the master, and variables other than LINE#, are allowed.
    std::function<void(const TfrExprNode&)> check = [&](const TfrExprNode& n) {
      if (n.kind == TfrExprNode::Aggregate) return;
      if (n.kind == TfrExprNode::Field && FindDataSet(n.name) == master) ok = false;
      if (n.kind == TfrExprNode::Variable && strcasecmp(n.name.c_str(), "LINE#") == 0) ok = false;
      for (const auto& a : n.args) check(*a);
    };
    for (CompiledBand* b : {pageHeader_, pageFooter_}) {
      if (!b) continue;
      // A stretching band or memo would need its height before the page is filled. A bracket that
      // did not parse cannot be checked. Either one refuses deferral.
      if (b->band->Stretch) return false;
      for (CompiledView& cv : b->views) {
        if (cv.view->Stretch) return false;
        if (!cv.parseErrors.empty()) return false;
        if (cv.expr) check(*cv.expr);
        for (auto& parts : cv.lines)
          for (TfrMemoPart& part : parts)
            if (part.expr) check(*part.expr);
      }
    }
    return ok;
  }

  // Page headers and footers laid out once the page total is known, with the page number and
  // aggregates their page had (they read no master record and do not stretch).
  void PlaceDeferred() {
    // Each deferred band gets back the page number and aggregates captured for it. Its stored page
    // is swapped into page_ so Emit writes onto it, then swapped back. The aggregates are moved
    // out, so each entry is used once.
    totalPages_ = static_cast<int>(out_.Pages.size());
    for (Deferred& d : deferred_) {
      pageNo_ = d.pageNo;
      aggregates_ = std::move(d.aggregates);
      std::swap(page_, out_.Pages[d.page]);
      BandInstance inst = Layout(*d.band);
      Emit(inst, d.top, 0, inst.height);
      std::swap(page_, out_.Pages[d.page]);
    }
    deferred_.clear();
  }

  void NewPage() {
    EndPage();
    StartPage();
  }

  // From band to page: right of the left margin, `top` down.
  void MoveOnPage(TfrPreparedObject& o, int top) const {
    o.View.X += in_.Template.Page.MarginLeft;
    o.View.Y += top;
    for (TfrPreparedLine& l : o.Lines) {
      l.X += in_.Template.Page.MarginLeft;
      l.Y += top;
    }
  }

  // Puts the objects of `inst` whose tops lie in [from, to) at `top` - from; a whole band's
  // objects are moved, not copied.
  void Emit(BandInstance& inst, int top, int from, int to) {
    if (countOnly_) return;
    for (TfrPreparedObject& o : inst.objects) {
      const TfrView& v = o.View;
      bool whole = from == 0 && to >= inst.height;
      if (whole) {
        MoveOnPage(page_.Objects.emplace_back(std::move(o)), top);
        continue;
      }
      int y0 = std::max(v.Y, from), y1 = std::min(v.Y + v.Height, to);
      bool isHLine = v.Kind == TfrObjectKind::Line && v.Height == 0;
      // Horizontal lines are kept only when their Y lies in the range. Other objects must overlap
      // it.
      if (isHLine ? !(v.Y >= from && v.Y < to) : y1 <= y0) continue;
      if (!v.IsMemo() && !isHLine && v.Kind != TfrObjectKind::Line && v.Kind != TfrObjectKind::Rect && v.Y < from)
        continue;  // pictures and drawings print once, on their first part
      TfrPreparedObject c;
      c.View = v;
      c.View.Memo.clear();
      c.View.X += in_.Template.Page.MarginLeft;
      c.View.Y = top + (isHLine ? v.Y : y0) - from;
      c.View.Height = isHLine ? 0 : y1 - y0;
      // A frame split across pages keeps its sides; its top and bottom close only at its ends.
      if (v.Y < from) c.View.FrameTyp &= ~kfrFrameTop;
      if (v.Y + v.Height > to) c.View.FrameTyp &= ~kfrFrameBottom;
      // Memo lines are kept whole: a line belongs to the part that holds its top, so SplitPoint
      // must choose cuts that leave no line straddling them.
      for (size_t i = 0; i < o.Lines.size(); ++i) {
        const TfrPreparedLine& l = o.Lines[i];
        if (l.Y >= from && l.Y < to) {
          TfrPreparedLine nl = l;
          nl.X += in_.Template.Page.MarginLeft;
          nl.Y = top + l.Y - from;
          c.Lines.push_back(nl);
        }
      }
      page_.Objects.push_back(std::move(c));
    }
  }

  // Headers and footers: placed whatever room is left.
  void PlaceFixed(BandInstance inst) {
    // A fixed band never starts a page or splits, even when it goes below bottom_.
    int h = inst.height;
    Emit(inst, y_, 0, h);
    y_ += h;
  }

  // The largest offset at or below `limit` that cuts no memo line; 0 when not even the first
  // line fits.
  static int SplitPoint(const BandInstance& inst, int limit) {
    // Lowering the cut for one line may cut a line of another memo, so the loop repeats until no
    // cut moves. For example, with a limit of 100 and a line height of 11.5, a line at 95 (bottom
    // 107) moves the cut to 95, then a line at 88 (bottom 100) moves it to 88.
    int cut = limit;
    bool moved = true;
    while (moved && cut > 0) {
      moved = false;
      for (const TfrPreparedObject& o : inst.objects) {
        if (!o.View.IsMemo()) continue;
        double lh = LineHeightUnits(o.View.Font);
        for (const TfrPreparedLine& l : o.Lines) {
          int bottom = static_cast<int>(std::ceil(l.Y + lh));
          if (l.Y < cut && bottom > cut) {
            cut = l.Y;
            moved = true;
          }
        }
      }
    }
    // A part holding nothing but the top padding of its memos is no part.
    return cut > 1 ? cut : 0;
  }

  // Places a band from its `from` offset onward until all of it is on a page. The rest goes whole
  // when it fits. It moves to a new page when the page already has content and either the rest
  // fits a fresh page or the band may not split. Otherwise it is cut at the lowest line boundary
  // that fits. A band with Split off still splits once it stands alone on a page that is too short
  // for it.
  void Put(BandInstance inst, const CompiledBand* cb) {
    int from = 0;
    while (true) {
      int remaining = inst.height - from;
      int room = bottom_ - y_;
      if (remaining <= room) {
        Emit(inst, y_ - from, from, inst.height);
        y_ += remaining;
        return;
      }
      int fresh = bottom_ - contentTop_;
      bool pageHasBody = y_ > contentTop_;
      if (pageHasBody && (remaining <= fresh || (cb && !cb->band->Split && from == 0))) {
        NewPage();
        continue;
      }
      if (room <= 0) {
        NewPage();
        // The fixed bands of a fresh page leave no room at all, and a further new page would do
        // the same.
        if (bottom_ - y_ <= 0) throw EReportError("The page has no room below its headers");
        continue;
      }
      int part = SplitPoint(Shifted(inst, from), room);
      if (part <= 0) {
        if (pageHasBody) {
          NewPage();
          continue;
        }
        part = room;  // a single line taller than a whole page: nothing better exists
      }
      int cut = from + part;
      Emit(inst, y_ - from, from, cut);
      from = cut;
      NewPage();
    }
  }

  // Only the memo lines are moved up; the views stay unchanged. The copy serves SplitPoint, which
  // reads only line positions and fonts.
  static BandInstance Shifted(const BandInstance& inst, int from) {
    if (from == 0) return inst;
    BandInstance s;
    s.height = inst.height - from;
    for (const TfrPreparedObject& o : inst.objects) {
      TfrPreparedObject c;
      c.View = o.View;
      for (const TfrPreparedLine& l : o.Lines)
        if (l.Y >= from) c.Lines.push_back({l.X, l.Y - from, l.Text});
      s.objects.push_back(std::move(c));
    }
    return s;
  }

  // Every aggregate takes every master record; scope only decides when it resets. COUNT evaluates
  // nothing, and the others evaluate their first argument on the current record.
  void Accumulate() {
    for (Aggregate& a : aggregates_) {
      ++a.count;
      if (std::string_view(a.node->name) == "COUNT") continue;
      TVariant v = Evaluate(*a.node->args[0], *this);
      if (v.IsNullOrEmpty()) continue;
      a.sum = AddValues(a.sum, v);
      if (a.min.IsEmpty() || CompareValues(v, a.min) < 0) a.min = v;
      if (a.max.IsEmpty() || CompareValues(v, a.max) > 0) a.max = v;
    }
  }

  // The master fields the bands printed after a record's successors read: group footers,
  // master footers, the summary and the page footer.
  void FindSnapshotFields() {
    std::vector<CompiledBand*> late = groupFootersInFile_;
    late.insert(late.end(), masterFooters_.begin(), masterFooters_.end());
    if (summary_) late.push_back(summary_);
    if (pageFooter_) late.push_back(pageFooter_);
    auto visit = [&](TfrExprNode& root) {
      VisitNodes(root, [&](TfrExprNode& n) {
        if (n.kind == TfrExprNode::Field && FindDataSet(n.name) == masterSet_) {
          std::string f = Lower(n.field);
          if (std::find(snapshotFields_.begin(), snapshotFields_.end(), f) == snapshotFields_.end())
            snapshotFields_.push_back(f);
        }
      });
    };
    for (CompiledBand* b : late)
      for (CompiledView& cv : b->views) {
        if (cv.expr) visit(*cv.expr);
        for (auto& parts : cv.lines)
          for (TfrMemoPart& part : parts)
            if (part.expr) visit(*part.expr);
      }
  }

  // Runs after a record's bands and details and before Next, so the footers printed at the next
  // record see this record. The columns are found on the first call, since the field list does not
  // change after FindSnapshotFields.
  void TakeSnapshot() {
    if (snapshotColumns_.size() != snapshotFields_.size()) {
      snapshotColumns_.clear();
      for (const std::string& f : snapshotFields_)
        snapshotColumns_.push_back(masterSet_->HasField(f) ? masterSet_->FieldIndex(f) : kNoField);
    }
    for (size_t i = 0; i < snapshotFields_.size(); ++i) {
      const std::string& f = snapshotFields_[i];
      int column = snapshotColumns_[i];
      snapshot_[f] = column == kNoField ? TVariant::Null()
                     : column >= 0      ? masterSet_->FieldValueAt(column)
                                        : masterSet_->FieldValue(f);
    }
  }

  void CloseGroups(int fromLevel) {
    snapshotActive_ = true;
    // Levels close from the innermost outward, so footers print in reverse order of nesting.
    // NewPageAfter only marks a pending page, so the break comes before the next group's header
    // and never after the last footer.
    for (int level = openGroups_ - 1; level >= fromLevel; --level) {
      if (CompiledBand* f = groupFooters_[static_cast<size_t>(level)]) {
        Put(Layout(*f), f);
        if (f->band->NewPageAfter) pendingNewPage_ = true;
      }
      openGroups_ = level;
    }
    snapshotActive_ = false;
  }

  // BeginIteration and EndIteration stay paired even when a band raises, because the error is
  // rethrown only after EndIteration.
  void RunMaster() {
    const std::string& name = masterData_->band->DataSet.empty() ? in_.MainDataSet : masterData_->band->DataSet;
    masterSet_ = FindDataSet(name);
    if (!masterSet_) throw EReportError("Unknown dataset \"" + name + "\" for the master data band");
    FindSnapshotFields();
    masterSet_->BeginIteration();
    try {
      RunMasterRecords();
    } catch (...) {
      masterSet_->EndIteration();
      throw;
    }
    masterSet_->EndIteration();
  }

  void RunMasterRecords() {
    inMaster_ = true;
    if (masterHeader_) Put(Layout(*masterHeader_), masterHeader_);
    contentTopAfterMasterHeader_ = y_;
    masterSet_->First();
    std::vector<TVariant> prevKeys;
    bool first = true;
    int levels = static_cast<int>(groupHeaders_.size());
    while (!masterSet_->Eof()) {
      ++lineNo_;
      std::vector<TVariant> keys;
      // The keys are evaluated on the current record while the snapshot is off, so they read the
      // record itself.
      for (auto& c : groupConditions_) keys.push_back(Evaluate(*c, *this));
      int changed = 0;
      if (!first) {
        changed = levels;
        // `changed` is the outermost level whose key differs under both == and CompareValues. That
        // level and all deeper ones close and reopen. For example, keys (A, 1) followed by (A, 2)
        // give changed = 1. The first record keeps changed = 0 and opens every level.
        for (int i = 0; i < levels; ++i)
          if (!(keys[static_cast<size_t>(i)] == prevKeys[static_cast<size_t>(i)]) &&
              CompareValues(keys[static_cast<size_t>(i)], prevKeys[static_cast<size_t>(i)]) != 0) {
            changed = i;
            break;
          }
        if (changed < levels) CloseGroups(changed);
      }
      if (pendingNewPage_) {
        pendingNewPage_ = false;
        NewPage();
      }
      for (int level = changed; level < levels; ++level) {
        for (Aggregate& a : aggregates_)
          if (a.scope == TfrAggregateScope::Group && a.groupLevel == level) a.Reset();
        CompiledBand* h = groupHeaders_[static_cast<size_t>(level)];
        BandInstance hi = Layout(*h);
        // A group header is not left alone at the foot of a page.
        if (y_ > contentTop_ && hi.height + masterData_->band->Height > bottom_ - y_) NewPage();
        Put(std::move(hi), h);
        openGroups_ = level + 1;
      }
      // With no aggregates in the master band, its layout cannot depend on Accumulate. It is laid
      // out straight into the page and only counted once it is known to fit.
      if (!countOnly_ && !masterData_->hasAggregates) {
        // Laid out where it will stay on the page when it fits there (the usual case), so its
        // objects are not moved again; one that does not fit is taken back out.
        size_t start = page_.Objects.size();
        int height = LayoutInto(*masterData_, page_.Objects);
        if (height <= bottom_ - y_) {
          Accumulate();
          for (size_t i = start; i < page_.Objects.size(); ++i) MoveOnPage(page_.Objects[i], y_);
          y_ += height;
        } else {
          BandInstance inst;
          inst.height = height;
          auto from = page_.Objects.begin() + static_cast<std::ptrdiff_t>(start);
          inst.objects.assign(std::make_move_iterator(from), std::make_move_iterator(page_.Objects.end()));
          page_.Objects.erase(from, page_.Objects.end());
          PlaceMaster(std::move(inst));
        }
      } else {
        PlaceMaster(Layout(*masterData_));
      }
      // Detail bands repeat after each master record's band and before the snapshot, so
      // TakeSnapshot reads the record the details came after.
      for (CompiledBand* d : details_) RunDetail(*d);
      TakeSnapshot();
      prevKeys = std::move(keys);
      first = false;
      masterSet_->Next();
    }
    snapshotActive_ = !first;
    if (!first) CloseGroups(0);
    inMaster_ = false;
    // Set again because CloseGroups turns the snapshot off. The master footers, the summary and
    // the last page footer that Run prints next read the last record's values. With no record, it
    // stays off.
    snapshotActive_ = !first;
  }

  // A master record's band that was laid out on its own: to a new page first when it does not
  // fit but would on a fresh one, and with the record counted in the aggregates before it is
  // placed (so a page footer that closes the page before it does not count it).
  void PlaceMaster(BandInstance inst) {
    // The band moves to a new page when it does not fit here but would fit on a fresh page, so it
    // is not split without need.
    if (y_ > contentTop_ && inst.height > bottom_ - y_ && inst.height <= bottom_ - contentTop_) NewPage();
    Accumulate();
    // Laid out again after Accumulate, so that the record counts in its own band's aggregates.
    if (masterData_->hasAggregates) inst = Layout(*masterData_);
    Put(std::move(inst), masterData_);
  }

  void RunDetail(CompiledBand& d) {
    // A detail band without a dataset prints nothing. Detail records do not go into aggregates and
    // do not change LINE#.
    if (d.band->DataSet.empty()) return;
    TfrDataset* ds = FindDataSet(d.band->DataSet);
    if (!ds) throw EReportError("Unknown dataset \"" + d.band->DataSet + "\" for a detail band");
    if (ds == masterSet_) throw EReportError("A detail band cannot repeat over the master dataset");
    ds->BeginIteration();
    try {
      for (ds->First(); !ds->Eof(); ds->Next()) Put(Layout(d), &d);
    } catch (...) {
      ds->EndIteration();
      throw;
    }
    ds->EndIteration();
  }

  // A page band to lay out after the last page: the page's index in out_.Pages, its top, the band,
  // its page number and a copy of the aggregates it would have read.
  struct Deferred {
    size_t page;
    int top;
    CompiledBand* band;
    int pageNo;
    std::vector<Aggregate> aggregates;
  };

  const TfrPrepareInput& in_;
  int totalPages_;
  bool countOnly_;
  bool defer_;
  std::vector<Deferred> deferred_;
  std::vector<CompiledBand> bands_;
  CompiledBand *title_ = nullptr, *pageHeader_ = nullptr, *pageFooter_ = nullptr,
               *columnHeader_ = nullptr, *masterHeader_ = nullptr, *masterData_ = nullptr,
               *summary_ = nullptr;
  std::vector<CompiledBand*> details_, groupHeaders_, groupFootersInFile_, groupFooters_, masterFooters_;
  std::vector<std::unique_ptr<TfrExprNode>> groupConditions_;
  std::vector<Aggregate> aggregates_;
  TfrDataset* masterSet_ = nullptr;
  // The last record's values of the fields that late bands read, keyed by lowered field name.
  std::unordered_map<std::string, TVariant> snapshot_;
  // Keyed by the exact name an expression uses. Unknown names map to null.
  std::unordered_map<std::string, TfrDataset*> dataSetCache_;
  struct FieldSlot {
    TfrDataset* set;
    int column;         // -1: read by name
    std::string lower;  // the snapshot's key
  };
  std::vector<FieldSlot> fieldSlots_;
  std::vector<std::string> snapshotFields_;
  // Their columns in the master dataset, found at the first snapshot; kNoField for a field it
  // does not have, -1 for one it does not number.
  static constexpr int kNoField = -2;
  std::vector<int> snapshotColumns_;
  // Reused for each paragraph, so wrapping does not allocate a new list each time.
  std::vector<std::string> wrapped_;  // a paragraph's lines, kept for its room
  bool snapshotActive_ = false;
  bool inMaster_ = false;
  bool pendingNewPage_ = false;
  // The number of group levels whose header has printed and whose footer has not. StartPage
  // repeats headers 0 to openGroups_ - 1.
  int openGroups_ = 0;
  int pageNo_ = 0;
  int lineNo_ = 0;
  // y_ is the next free position on the page, bottom_ the lowest position body bands may reach,
  // and contentTop_ the position below the page's fixed bands.
  int y_ = 0, bottom_ = 0, contentTop_ = 0, contentTopAfterMasterHeader_ = 0;
  TfrPreparedPage page_;
  TfrPreparedReport out_;
};

bool MentionsTotalPages(const std::string& s) {
  // Any letter case; searched without a lowered copy of every memo line.
  static constexpr std::string_view kName = "totalpages";
  // `| 0x20` turns 'T' into 't'. The word matches anywhere, even inside literal memo text or a
  // longer name, and such templates take one of the slower builds.
  for (size_t i = 0; i + kName.size() <= s.size(); ++i) {
    if ((s[i] | 0x20) != 't') continue;
    size_t k = 1;
    while (k < kName.size() && std::tolower(static_cast<unsigned char>(s[i + k])) == kName[k]) ++k;
    if (k == kName.size()) return true;
  }
  return false;
}

}  // namespace

// Looks at bar code and check box expressions and at memo lines of every band, page bands
// included.
bool UsesTotalPages(const TfrTemplate& t) {
  for (const TfrBand& b : t.Bands)
    for (const TfrView& v : b.Objects) {
      if (MentionsTotalPages(v.Expression)) return true;
      for (const std::string& m : v.Memo)
        if (MentionsTotalPages(m)) return true;
    }
  return false;
}

// Runs a single pass with the page total given by the caller; a counting pass gives only the page
// count that matters.
TfrPreparedReport BuildPages(const TfrPrepareInput& input, int totalPages, bool countOnly) {
  return Builder(input, totalPages, countOnly).Run();
}

// True also when no band mentions the name; BuildReport asks only after UsesTotalPages found it.
bool TotalPagesOnlyInPageBands(const TfrTemplate& t) {
  for (const TfrBand& b : t.Bands) {
    if (b.Type == TfrBandType::PageHeader || b.Type == TfrBandType::PageFooter) continue;
    for (const TfrView& v : b.Objects) {
      if (MentionsTotalPages(v.Expression)) return false;
      for (const std::string& m : v.Memo)
        if (MentionsTotalPages(m)) return false;
    }
  }
  return true;
}

TfrPreparedReport BuildReport(const TfrPrepareInput& input) {
  // Without TOTALPAGES, one pass is enough. When only page headers and footers use it, they are
  // laid out after the last page. Otherwise a counting pass gives the total, and a second pass
  // prints with it.
  if (!UsesTotalPages(input.Template)) return Builder(input, 0, false).Run();
  if (TotalPagesOnlyInPageBands(input.Template)) {
    try {
      return Builder(input, 0, false, true).Run();
    } catch (const NotDeferrable&) {
      // Totals outside the page bands: the two-pass build below takes over.
    }
  }
  // The counting pass lays out every band but keeps no objects; only its number of pages is used.
  int total = static_cast<int>(Builder(input, 0, true).Run().Pages.size());
  return Builder(input, total, false).Run();
}

}  // namespace ll::report
