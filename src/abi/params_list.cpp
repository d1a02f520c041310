/*
 * Builds and edits the parameter lists and items of the binary contract in shared memory. Each
 * list carries a class pointer whose slots (grow, notify, clear, error, create) do the work that
 * may differ between this module and the host, and the ParamsList view always goes through those
 * slots, so a list made by either side can be grown, cleared or destroyed here. Items own two
 * reference-counted name texts (as written and lower-cased) and a variant value, and a list owns
 * its items and frees each through that item's own Destroy slot. Lookups compare the stored
 * lower-cased name, and a rows list holds its rows one after another, each closed by a separator
 * item.
 */
#include "abi/params_list.h"

#include "abi/shared_memory.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "abi/cp1252.h"
#include "abi/errors.h"
#include "abi/text.h"
#include "platform/guid.h"

namespace webrill::abi {

namespace {

// An item's lower-cased name against a name in any case (ASCII letters only, as names compare).
bool EqualsAsciiLowered(std::string_view lowered, std::string_view name) {
    // Different lengths can never match. Otherwise each byte of name is lowered before it is
    // compared, so an item lowered as "ab" matches "AB" and "Ab" alike.
    if (lowered.size() != name.size()) return false;
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
        if (lowered[i] != c) return false;
    }
    return true;
}

// Misuse the list operations detect, such as a dead list or a bad index, is raised through here as
// the list unit's assertion failure.
[[noreturn]] void AssertionFailure() {
    throw EAssertionFailed(kAssertionFailure, kParamListUnit);
}

// The growth steps of the list: by a quarter once large, else to 16, else by 4.
int32_t GrownCapacity(int32_t capacity) {
    // From 0 the capacity runs 4, 8, 12, 28, 44, 60, 76, 95, so small lists grow little and large
    // ones by a share of their size.
    if (capacity > 64) return capacity + capacity / 4;
    if (capacity > 8) return capacity + 16;
    return capacity + 4;
}

void WEBRILL_STDCALL GrowSlot(TzunParamsList* self) {
    const int32_t capacity = GrownCapacity(self->Capacity);
    // Only the pointer array moves; the items stay where they are, so item pointers handed out
    // earlier remain valid.
    void* grown = ReallocateShared(self->Items, sizeof(TzunParamsListItem*) * static_cast<size_t>(capacity));
    if (grown == nullptr) return;  // the caller sees the capacity unchanged
    self->Items = static_cast<TzunParamsListItem**>(grown);
    self->Capacity = capacity;
}

// This module's lists need no notification, and Append compares a list's Notify slot against this
// very function to skip the call.
void WEBRILL_STDCALL NotifySlot(TzunParamsList*, TzunParamsListItem*, int32_t) {}

void WEBRILL_STDCALL ClearSlot(TzunParamsList* self) {
    // Each slot is nulled before its item is destroyed, so the list never holds a freed item.
    // Afterwards the array is released and the list is left with no items and no capacity.
    for (int32_t i = 0; i < self->Count; ++i) {
        TzunParamsListItem* item = self->Items[i];
        self->Items[i] = nullptr;
        if (item != nullptr) item->Class->Destroy(item);
    }
    FreeShared(self->Items);
    self->Items = nullptr;
    self->Count = 0;
    self->Capacity = 0;
}

// Errors are raised by the operations themselves; the slot is there for the class layout.
void WEBRILL_STDCALL ErrorSlot(TzunParamsList*, const char*, intptr_t) {}

// The create slots return null rather than let an exception leave the slot through the class
// record.
TzunParamsList* WEBRILL_STDCALL CreateListSlot(TzunParamsList*) {
    try {
        return NewParamsList();
    } catch (...) {
        return nullptr;
    }
}

TzunParamsList* WEBRILL_STDCALL CreateRowsListSlot(TzunParamsList*) {
    try {
        return NewRowsParamsList();
    } catch (...) {
        return nullptr;
    }
}

void WEBRILL_STDCALL DestroyItemSlot(TzunParamsListItem* item) {
    DestroyItem(item);
}

// A class record: the name word, then the slots the class pointer points at.
struct ListClassRecord {
    const unsigned char* Name;
    TzunListClass Slots;
};
struct ItemClassRecord {
    const unsigned char* Name;
    TzunItemClass Slots;
};

// The first byte of each name is its length, which ClassName reads to bound the view; the zero the
// literal adds at the end is not counted.
constexpr unsigned char kListName[] = "\x0eTzunParamsList";
constexpr unsigned char kRowsListName[] = "\x12TzunRowsParamsList";
constexpr unsigned char kItemName[] = "\x12TzunParamsListItem";

// Ordinary and rows lists share every slot except the one that creates a new list of the same
// kind.
const ListClassRecord kListClass{kListName, {GrowSlot, NotifySlot, ClearSlot, ErrorSlot, CreateListSlot}};
const ListClassRecord kRowsListClass{kRowsListName,
                                     {GrowSlot, NotifySlot, ClearSlot, ErrorSlot, CreateRowsListSlot}};
const ItemClassRecord kItemClass{kItemName, {DestroyItemSlot}};

template <class T>
T* AllocateZeroed() {
    // Zeroed so that a new list starts with no items, no array and no capacity, and a new item
    // starts with null texts.
    void* block = AllocateSharedZeroed(sizeof(T));
    if (block == nullptr) throw std::bad_alloc();
    return static_cast<T*>(block);
}

void InitList(TzunParamsList* list, const TzunListClass* cls) {
    list->Class = cls;
    list->Magic = WR_LIST_MAGIC;
    // Each list gets a fresh GUID text as its id, which DestroyParamsList releases again.
    list->ListId = NewText(platform::NewGuidText());
}

bool IsBlank(std::string_view name) {
    for (char c : name) {
        // Any byte of code 32 or below counts as blank, so Add refuses an empty name and one made
        // only of spaces or control bytes.
        if (static_cast<uint8_t>(c) > 32) return false;
    }
    return true;
}

}  // namespace

TzunParamsList* NewParamsList() {
    auto* list = AllocateZeroed<TzunParamsList>();
    InitList(list, &kListClass.Slots);
    return list;
}

TzunParamsList* NewRowsParamsList() {
    auto* rows = AllocateZeroed<TzunRowsParamsList>();
    // The class pointer and magic are set on the list part, and the caller gets a pointer to that
    // part; the rows fields beyond it stay zeroed.
    InitList(&rows->List, &kRowsListClass.Slots);
    return &rows->List;
}

void DestroyParamsList(TzunParamsList* list) {
    if (list == nullptr) return;
    // Magic is cleared first, so IsListAlive already fails for this list while it is being torn
    // down.
    list->Magic = 0;
    list->Class->Clear(list);
    // For this module's classes Clear has already freed and nulled Items, so this call then frees
    // nothing.
    FreeShared(list->Items);
    TextRelease(list->ListId);
    FreeShared(list);
}

bool IsListAlive(const TzunParamsList* list) {
    return list != nullptr && list->Magic == WR_LIST_MAGIC;
}

void CheckListAlive(const TzunParamsList* list) {
    if (!IsListAlive(list)) AssertionFailure();
}

std::string_view ClassName(const void* classPointer) {
    const unsigned char* name = wr_class_name(classPointer);
    // name[0] is the length and the characters follow it, so the view needs no terminating zero.
    return {reinterpret_cast<const char*>(name + 1), name[0]};
}

bool IsRowsList(const TzunParamsList* list) {
    if (list == nullptr || list->Class == nullptr) return false;
    // Both names are lower-cased, so a class named in any case still counts as a rows list.
    return AsciiLowerCase(ClassName(list->Class)) == AsciiLowerCase(WR_ROWS_LIST_CLASS_NAME);
}

TzunParamsListItem* NewItem(std::string_view name, const TVariant& value) {
    auto* item = AllocateZeroed<TzunParamsListItem>();
    item->Class = &kItemClass.Slots;
    // If a copy throws, the partly built item is destroyed; any field not yet set is still zero
    // from the allocation.
    try {
        item->Name = NewText(name);
        item->LowerName = NewText(AnsiLowerCase(name));
        VarCopy(item->Value, value);
    } catch (...) {
        DestroyItem(item);
        throw;
    }
    // State 0 marks an empty or null value, and 2 marks a value that holds something.
    item->State = VarIsEmptyOrNull(value) ? 0 : 2;
    return item;
}

TzunParamsListItem* NewItemTaking(TzunText name, TzunText lowerName, const TVariant& value) {
    // Not zeroed, because every field is set below. When no block can be had, the texts and the
    // value the item would have owned are released before raising, so the caller never frees them.
    void* block = AllocateShared(sizeof(TzunParamsListItem));
    if (block == nullptr) {
        TextRelease(name);
        TextRelease(lowerName);
        TVariant owned = value;
        VarClear(owned);
        throw std::bad_alloc();
    }
    auto* item = static_cast<TzunParamsListItem*>(block);
    item->Class = &kItemClass.Slots;
    item->Name = name;
    item->LowerName = lowerName;
    item->Reserved = nullptr;
    item->State = VarIsEmptyOrNull(value) ? 0 : 2;
    std::memset(item->Padding, 0, sizeof item->Padding);
    // The value is copied bit for bit, so any string in it now belongs to the item and the caller
    // must not clear it.
    item->Value = value;
    return item;
}

void ItemSetValue(TzunParamsListItem& item, const TVariant& value) {
    // VarCopy makes a new OLE string or adds a reference to a private text, then releases the
    // item's old value.
    VarCopy(item.Value, value);
}

void DestroyItem(TzunParamsListItem* item) {
    if (item == nullptr) return;
    // The value and both texts live in blocks of their own, so they are released before the item's
    // block.
    VarClear(item->Value);
    TextRelease(item->Name);
    TextRelease(item->LowerName);
    FreeShared(item);
}

std::string_view ItemName(const TzunParamsListItem& item) {
    return TextView(item.Name);
}

TzunParamsListItem* ParamsList::Items(int32_t index) const {
    // An index outside the list gives null, which FindItem and GetValue rely on to turn
    // FindIndex's -1 into "not found".
    if (index < 0 || index >= list_->Count) return nullptr;
    return list_->Items[index];
}

void ParamsList::SetItem(int32_t index, TzunParamsListItem* item) {
    if (index < 0 || index >= list_->Count) AssertionFailure();
    TzunParamsListItem* old = list_->Items[index];
    list_->Items[index] = item;
    // The old item is reported deleted and the new one added; for this module's lists both calls
    // do nothing.
    if (old != nullptr) list_->Class->Notify(list_, old, WR_LIST_DELETED);
    if (item != nullptr) list_->Class->Notify(list_, item, WR_LIST_ADDED);
}

void ParamsList::Clear() {
    list_->Class->Clear(list_);
}

void ParamsList::TruncateTo(int32_t count) {
    // Items go from the end, and a negative count stops at an empty list. Example: with Count 5,
    // TruncateTo(3) destroys items 4 and 3.
    while (list_->Count > count && list_->Count > 0) {
        TzunParamsListItem* item = list_->Items[--list_->Count];
        list_->Items[list_->Count] = nullptr;
        if (item != nullptr) item->Class->Destroy(item);
    }
}

int32_t ParamsList::FindIndex(std::string_view name, int32_t from, int32_t to) const {
    CheckListAlive(list_);
    if (list_->Count == 0) return -1;
    // A negative From starts at 0, and a To that is negative or past the end means the last item.
    // A From past the end finds nothing.
    const int32_t first = from < 0 ? 0 : from;
    const int32_t last = (to >= 0 && to < list_->Count) ? to : list_->Count - 1;
    for (int32_t i = first; i <= last; ++i) {
        const TzunParamsListItem* item = list_->Items[i];
        if (item == nullptr) continue;  // a host's list may hold an empty slot
        if (EqualsAsciiLowered(TextView(item->LowerName), name)) return i;
        // With kToEndOfRow the search stops at the first separator, so a name in the next row is
        // never found. The separator's own name is tested before this check, so a search for the
        // separator name still finds it.
        if (to == kToEndOfRow && TextView(item->Name) == kRowSeparator) return -1;
    }
    return -1;
}

TzunParamsListItem* ParamsList::FindItem(std::string_view name, int32_t from, int32_t to) const {
    if (list_->Count == 0) return nullptr;
    return Items(FindIndex(name, from, to));
}

Variant ParamsList::GetValue(std::string_view name, int32_t from, int32_t to) const {
    const TzunParamsListItem* item = Items(FindIndex(name, from, to));
    return item != nullptr ? Variant(item->Value) : Variant();
}

void ParamsList::Append(TzunParamsListItem* item) {
    // Grow is called only when the array is full and may leave the capacity as it was, as GrowSlot
    // does when memory is short; the check after it catches that, and the item is destroyed so
    // that it does not leak.
    if (list_->Count == list_->Capacity) list_->Class->Grow(list_);
    if (list_->Count >= list_->Capacity) {
        DestroyItem(item);
        throw std::bad_alloc();
    }
    list_->Items[list_->Count++] = item;
    // Lists of this module's classes are told of nothing; those of the other side's may be.
    if (list_->Class->Notify != NotifySlot) list_->Class->Notify(list_, item, WR_LIST_ADDED);
}

TzunParamsListItem* ParamsList::Add(std::string_view name, const TVariant& value) {
    if (IsBlank(name)) return nullptr;
    // Texts never cross the boundary as module-private strings.
    Variant stored =
        value.VType == WR_VT_PRIVATE_STRING ? Variant::Adopt(VarOleText(VarToText(value))) : Variant();
    TzunParamsListItem* item = NewItem(name, value.VType == WR_VT_PRIVATE_STRING ? stored.Raw() : value);
    // Unlike NewItem, an added item is always marked 2, even for an empty or null value.
    item->State = 2;
    Append(item);
    return item;
}

TzunParamsListItem* ParamsList::SetValue(std::string_view name, const TVariant& value, bool addIfMissing) {
    // The search runs from rowStart_ to the end of the list, so a row view never changes a
    // same-named item of an earlier row.
    TzunParamsListItem* item = FindItem(name, rowStart_, kToEndOfList);
    // A missing name is first added with a null value and then set below, so both cases go through
    // one assignment.
    if (item == nullptr && addIfMissing) item = Add(name, VarNull());
    if (item == nullptr) return nullptr;
    // Texts never cross the boundary as module-private strings; OLE strings are copied as they are.
    if (value.VType == WR_VT_PRIVATE_STRING) {
        const Variant text = Variant::Adopt(VarOleText(VarToText(value)));
        ItemSetValue(*item, text.Raw());
    } else {
        ItemSetValue(*item, value);
    }
    return item;
}

TzunParamsListItem* ParamsList::Add(std::string_view name, Variant&& value) {
    // A private string takes the copying path, which converts it; the Variant then keeps its
    // value.
    if (value.Raw().VType == WR_VT_PRIVATE_STRING) return Add(name, value.Raw());
    if (IsBlank(name)) return nullptr;
    TzunParamsListItem* item = NewItem(name, VarEmpty());
    // The item starts with an empty value and swaps it with the Variant, so the item takes over
    // the value without a copy and the Variant is left empty.
    std::swap(item->Value, value.Raw());
    item->State = 2;
    Append(item);
    return item;
}

TzunParamsListItem* ParamsList::SetValue(std::string_view name, Variant&& value, bool addIfMissing) {
    if (value.Raw().VType == WR_VT_PRIVATE_STRING) return SetValue(name, value.Raw(), addIfMissing);
    TzunParamsListItem* item = FindItem(name, rowStart_, kToEndOfList);
    // When the name is missing the value is moved into a new item; otherwise it is swapped into
    // the found one.
    if (item == nullptr) return addIfMissing ? Add(name, std::move(value)) : nullptr;
    std::swap(item->Value, value.Raw());  // the old value goes with the Variant
    return item;
}

TzunParamsListItem* ParamsList::AddCopy(const TzunParamsListItem* item) {
    if (item == nullptr) return nullptr;
    // The copy goes through Add, so a blank name is dropped and a private string is converted.
    return Add(TextView(item->Name), item->Value);
}

bool ParamsList::AppendFrom(const TzunParamsList* source) {
    if (source == nullptr) return false;
    // A source that is not alive raises, and an empty one reports false and adds nothing. Items
    // are copied in order, and null slots and blank names are skipped.
    CheckListAlive(source);
    if (source->Count == 0) return false;
    for (int32_t i = 0; i < source->Count; ++i)
        AddCopy(source->Items[i]);
    return true;
}

void ParamsList::Reserve(int32_t count) {
    // Grows to exactly Count + count, without the steps of GrownCapacity, and raises when memory
    // is short instead of leaving the capacity as it was. Example: Count 10 and capacity 12 with
    // Reserve(5) give capacity 15.
    const int32_t wanted = list_->Count + count;
    if (wanted <= list_->Capacity) return;
    void* grown = ReallocateShared(list_->Items, sizeof(TzunParamsListItem*) * static_cast<size_t>(wanted));
    if (grown == nullptr) throw std::bad_alloc();
    list_->Items = static_cast<TzunParamsListItem**>(grown);
    list_->Capacity = wanted;
}

TzunParamsListItem* ParamsList::AddRowSeparator() {
    return Add(kRowSeparator, VarNull());
}

bool ParamsList::AppendRow(const TzunParamsList* source) {
    if (!AppendFrom(source)) return false;
    // AppendFrom returns true only for a non-empty source, so its last item exists. A separator is
    // added only when the source does not already end with one, so the copied row ends in one
    // separator, not two.
    const TzunParamsListItem* last = source->Items[source->Count - 1];
    if (last == nullptr || TextView(last->Name) != kRowSeparator) AddRowSeparator();
    return true;
}

}  // namespace webrill::abi
