#pragma once
// The house list's rules without widgets: the SQL of its listings and of the
// pickers' lists, the row colour, the room-code rule of the editor, the
// paid-until extension and the picture folder of a house.
//
// Every typed text reaches SQL quoted (SqlText) and search texts as LIKE
// patterns that match themselves (SqlLikeContains); ids are whole numbers.
#include <QDate>
#include <QString>
#include <QStringList>

namespace tv::data {
class ClientDataSet;
}

namespace tv::tenancy {

// --- listings of the house list (each ends with the account clause, then the order)
QString AllHousesSql();                                  // 全部数据, mode "3"
QString VacantHousesSql();                               // 闲置房, mode "1"
// A building label; "全部楼栋" = all houses. account: the label's at the head
// office, where building numbers repeat across accounts.
QString BuildingHousesSql(const QString& label, const QString& account = {});
// 查询显示: houses whose code contains codeText; with ids, only those houses.
QString SearchHousesSql(const QString& codeText, const QStringList& houseIds);
// Current tenancies whose tenant name contains the text (fw_id).
QString TenantHouseIdsSql(const QString& clientText);
// The ids of a result's fw_id column, checked to be whole numbers.
QStringList HouseIdsOf(tv::data::ClientDataSet& rows);
// The tenant lookup of the grid (current tenancies).
QString CurrentTenantsSql();
// The buildings of the label row.
QString BuildingLabelsSql();

inline const QString kAllBuildings = QStringLiteral("全部楼栋");

// Listing modes: how the grid was last filled, so an action can refill it.
// A building label is kept apart from the mode: labels such as "0", "1" or
// "3" are buildings, never modes.
inline const QString kModeSearch = QStringLiteral("0");
inline const QString kModeVacant = QStringLiteral("1");
inline const QString kModeAll = QStringLiteral("3");
inline const QString kModeBuilding = QStringLiteral("4");

// --- row colour
enum class HouseRowColour { Default, Rented, Due, NoPaidUntil };
// rented: expand10; paidUntil: zjyxq (invalid = NULL); settleAdvanceDays: the
// cs.rs of the house's account as text (AccountAdvanceDaysSql gives every
// account's at the head office). A negative value moves the due day that many days
// after the paid-until date; a value that is no whole number leaves the row
// with what was decided before it.
QString AccountAdvanceDaysSql();   // ztname, rs of every settings row
HouseRowColour HouseRowColourOf(bool rented, const QDate& paidUntil, const QString& settleAdvanceDays,
                                const QDate& today);

// --- the editor's room code
struct RoomCode {
    QString code;   // the full code: building + "#" + room, or as typed when it has a "#"
    QString room;   // expand23: the part after the first "#", or the typed code
};
RoomCode SplitRoomCode(const QString& typed, const QString& building);

// --- paid-until extension by three days
enum class ExtensionCheck { Allowed, Vacant, AlreadyExtended };
ExtensionCheck CheckExtension(bool rented, const QDate& paidUntil);
// Three days more on the paid-until date the operator saw: the statement
// changes the house only while it is still let and still holds `seen`.
QString ExtensionSql(qint64 houseId, const QDate& seen);
// 租金有效期延期 as one unit with its log row "修改" (tenant: the log's client
// name). Throws tv::core::UnitOfWorkError: "<code>房号已不存在，不能延期处理！"
// for a house gone, "该数据已经审核，你没有权力操作数据!" when another operator
// has locked it, tv::core::StaleDataRefusal() when another desk changed its
// date (or let it go) meanwhile; then nothing is written.
void ExtendPaidUntil(qint64 houseId, const QString& code, const QDate& seen, const QString& tenant = QString());

// --- the house's picture folder: ProgramDir + "image_dj/" + the house's
// account + "/" + its room code, each one safe path component ("/", "\\",
// ".." and control characters cannot lead outside the folder). Room codes
// repeat across accounts, so the account keeps their photos apart.
QString PictureFolderName(const QString& code);
QString PictureFolder(const QString& programDir, const QString& account, const QString& code);
// The folder of the room code alone, as photos were kept before they were
// kept per account.
QString UnkeyedPictureFolder(const QString& programDir, const QString& code);
// The folder 查看该房号图片 opens: the account's own, unless the house is
// of the desk's own account (ownAccount) and only the unkeyed folder exists
// (those photos are the desk's).
QString HousePictureFolder(const QString& programDir, const QString& account, const QString& ownAccount,
                           const QString& code);
// Creates the folder with its parents; false with the reason (Chinese, for
// the operator) when it cannot be made.
bool MakePictureFolder(const QString& folder, QString* why);

// --- the journal opened for a house starts one year back (29 February: the
// 28th of the year before).
QDate JournalStartDate(const QDate& today);

// --- prints
QString DepositNoteSql(qint64 houseId);        // 押金单
QString CheckInReceiptSql(qint64 houseId);     // 打印收据: the deposit note's rows with dxze1

// --- the pickers
// The current clients (and the one a PickerAlsoOffers scope names).
QString PickerClientsSql(const QString& nameText = QString(), bool search = false);
// While it lives, the client picker offers this client too, current or not:
// a correction's own client, so a wrong pick can be undone by picking him back.
class PickerAlsoOffers {
public:
    explicit PickerAlsoOffers(qint64 clientId);
    ~PickerAlsoOffers();
    PickerAlsoOffers(const PickerAlsoOffers&) = delete;
    PickerAlsoOffers& operator=(const PickerAlsoOffers&) = delete;

private:
    qint64 previous_ = 0;
};
QString PickerHouseCodesSql();                 // the client picker's house lookup
QString PickerTenanciesSql();                  // the house picker's tenancy lookup
QString PickerHousesSql(bool rentedOnly);      // 全部数据
QString PickerSearchSql(bool rentedOnly, const QString& codeText, const QStringList& houseIds,
                        const QString& internalCode);
// account: the clicked label's (the head office's labels name it); empty: the session's.
QString PickerBuildingSql(const QString& label, const QString& account = {});

// The client picker's quick-add: one insert, the client current (istrue = 1).
struct QuickClient {
    QString id, name, idNo, sex, nativePlace;
    QString birthDate;   // "yyyy-mm-dd"; "" stores no date
    QString phone, today, name1, idNo1, name2, idNo2;
};
QString QuickAddClientSql(const QuickClient& c);
inline const QString kPickerColumns =
    QStringLiteral("yskye,id,code,expand6,zdb,ztname,expand30,expand7,code,dxze,zjyxq,expand8,expand10");

} // namespace tv::tenancy
