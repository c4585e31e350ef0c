// Collections as a script meets them in the lists other objects hand out:
// items added, inserted, moved, deleted and freed, their ids and indexes,
// and the updates announced once.

#include "../HostFixture.h"

#include "platform/handles/Collection.h"

#include <gtest/gtest.h>

#include <QSignalSpy>

using namespace kestro;
using namespace kestro::test;

namespace {

const char* kForms = R"(<?xml version="1.0" encoding="utf-8"?>
<main><frmMain Caption="Test" Width="400" Height="300" ScriptEnabled="True"/></main>
)";

const char* kScript = R"(
function Ids(C: TCollection): string;
var I: Integer;
begin
  Result := '';
  for I := 0 to C.Count - 1 do
    Result := Result + IntToStr(C.Items[I].ID) + '@' + IntToStr(C.Items[I].Index) + ' ';
  Result := Trim(Result);
end;

procedure Build(C: TCollection);
var A: TCollectionItem;
begin
  C.BeginUpdate;
  A := C.Add;
  C.Add;
  C.Insert(0);
  C.EndUpdate;
  Note(Ids(C));
  A.Index := 2;
  Note(Ids(C));
  C.Delete(0);
  Note(Ids(C));
  C.Items[0].Free;
  Note(Ids(C) + ' ' + BoolToStr(A.Collection = C, True));
  C.Add;
  Note(Ids(C));
end;

procedure Errors(C: TCollection);
var Kept: TCollectionItem;
begin
  try C.Delete(C.Count); except on E: Exception do Note('delete: ' + E.Message); end;
  try C.Insert(C.Count + 1); except on E: Exception do Note('insert: ' + E.Message); end;
  try C.Items[-1].Index := 0; except on E: Exception do Note('items: ' + E.Message); end;
  Kept := C.Add;
  C.Clear;
  Note('count ' + IntToStr(C.Count));
  try Note(IntToStr(Kept.ID)); except on E: Exception do Note('freed item refused'); end;
end;

procedure MoveBetween(A, B: TCollection);
begin
  A.Items[0].Collection := B;
  Note(IntToStr(A.Count) + ' ' + IntToStr(B.Count) + ' ' + Ids(B));
end;

begin
end.
)";

class Collections : public ScriptApiTest {
protected:
    Collections() : ScriptApiTest(kForms, kScript) {}
    Variant handle(QObject* o) { return Variant::object(HandleTable::instance().add(o)); }
};

TEST_F(Collections, ItemsKeepTheirIdsWhileTheirIndexesFollowTheList)
{
    TCollection list;
    QSignalSpy changed(&list, &TCollection::changed);
    // ids in the order made; an id is never given again, not even after a delete
    EXPECT_EQ(call("Build", {handle(&list)}), "2@0 0@1 1@2\n"
                                              "2@0 1@1 0@2\n"
                                              "1@0 0@1\n"
                                              "0@0 True\n"
                                              "0@0 3@1");
    ASSERT_EQ(list.count(), 2);
    EXPECT_EQ(list.item(1)->id(), 3);
    // the three changes inside BeginUpdate/EndUpdate are announced once; then
    // the move, the delete, the free and the add once each
    EXPECT_EQ(changed.count(), 5);
}

TEST_F(Collections, BadIndexesAndFreedItemsAreScriptErrors)
{
    TOwnedCollection list(main);
    list.add();
    EXPECT_EQ(call("Errors", {handle(&list)}), "delete: List index out of bounds (1)\n"
                                               "insert: List index out of bounds (2)\n"
                                               "items: List index out of bounds (-1)\n"
                                               "count 0\n"
                                               "freed item refused");
}

TEST_F(Collections, AnItemMovesToAnotherCollection)
{
    TCollection a, b;
    a.add();
    b.add();
    EXPECT_EQ(call("MoveBetween", {handle(&a), handle(&b)}), "0 2 0@0 1@1");
    // the moved item belongs to its new list and goes with it
    EXPECT_EQ(b.item(1)->parent(), &b);
}

} // namespace
