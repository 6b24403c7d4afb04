// A row's indexes are the editor's Place; its column's field name the
// editor's field.
#include "document/table_apply.h"

namespace mybook {

namespace {

// Copies just the indexes that the row's kind uses; the others keep Place's defaults.
Place PlaceOf(const content::TableRow& row) {
  Place place;
  place.lesson = row.lesson_index;
  switch (row.kind) {
    case content::RowKind::kBook: place.kind = RecordKind::kBook; break;
    case content::RowKind::kLesson: place.kind = RecordKind::kLesson; break;
    case content::RowKind::kArticle:
      place.kind = RecordKind::kArticle;
      place.item = row.item;
      break;
    case content::RowKind::kSentence:
      place.kind = RecordKind::kSentence;
      // The cast converts without a check, so the row's section numbers must agree with Section's
      // values.
      place.section = static_cast<Section>(row.section);
      place.item = row.item;
      place.paragraph = row.paragraph_index;
      place.index = row.index;
      break;
  }
  return place;
}

}  // namespace

// All or nothing: if the second of three changes fails, the first is rolled back, the third is not
// tried and `where` names the second. On success `where` is not written.
Status ApplyTableChanges(const std::vector<content::TableChange>& changes, BookEditor* editor,
                         std::string* where) {
  if (changes.empty()) return Status::Ok();  // an untouched document saves as it was
  editor->Begin();
  for (const content::TableChange& change : changes) {
    const char* field = content::RowFieldName(change.row, change.column);
    // A null field name means the row's kind has no text in that column; it fails like a refused
    // edit, through the same rollback.
    Status status = field ? editor->SetTextUtf8(PlaceOf(change.row), field, change.text)
                          : Status(StatusCode::kInvalid, "the row has no such text");
    if (!status.ok()) {
      editor->Rollback();
      if (where) *where = change.where;
      return status;
    }
  }
  editor->Commit();
  return Status::Ok();
}

}  // namespace mybook
