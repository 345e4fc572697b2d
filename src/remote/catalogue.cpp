// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "remote/catalogue.h"

#include "remote/baglantiu.h"
#include "remote/mobilstokunit.h"
#include "remote/resultcolumns.h"

#include <QStringList>

namespace remote {

namespace {

// One line per method: name | parameters in declaration order | result.
// A parameter is name:type, an out parameter &name:type. Types: text, int,
// int64, float, bool, sign (the sign-in record), object (any record),
// callback. Results: none, text, int, bool, rows, packet, stream, json, or a
// record class.
const char16_t Table[] = uR"(
BuyukGetir|idsi:text|TSonucBilgisi
CikisGonder|bilgi:sign|none
SifremiUnuttum|idsi:text; &mailvarmi:int|bool
MobilCariBilgisiGetir|sirano:int; _idsi:text|TMobilCariBilgisi
MailGonserCari|idsi:text; baslik:text; firmaadi:text; adres1:text; adres2:text; ilce:text; sehir:text; telefon:text; fax:text; vd:text; vn:text; yetkili:text; kullaniciadi:text; sifre:text; mail:text; kargoambar:text|int
MailGonserCariNormal|idsi:text; baslik:text; firmaadi:text; adres1:text; adres2:text; ilce:text; sehir:text; telefon:text; fax:text; vd:text; vn:text; yetkili:text; kullaniciadi:text; sifre:text; mail:text; kargoambar:text; konu:text|int
StokAra|kod:text; carino:text; satici:int|rows
StokAraGetir|kod:text; bilgi:sign|packet
StokAraOskel|kod:text; bilgi:sign|rows
StokAraTarnis|kod:text; bilgi:sign|rows
StokAraTarnis2|kod:text; bilgi:sign|packet
StokAraPevar|kod:text; bilgi:sign|rows
Kovandi|kod:text; bilgi:sign|rows
PevardeAra|s:text|rows
MobilStokara|kod:text; bilgi:sign; neresi:int; nekadar:int|TMobilStoklar
MobilStokaraGeri|kod:text; bilgi:sign; neresi:int; nekadar:int; geri:callback|int
MobilStokaraAdimli|kod:text; bilgi:sign; neresi:int; nekadar:int; ilk:int; Adet:int; &kalan:bool; &toplam:int|TMobilStoklar
MobilStokNoAra|stokno:int; bilgi:sign|TMobilStok
DepartmanlariGetir||rows
AramaGonderAl|b:sign; kod:text; Adet:int|none
TumSiparislerVer|carino:int; stokno:int|rows
ResimVer5|stokno:int; &boy:int64|stream
ResimVer6|stokno:int; &boy:int64|json
BuyukResimVer|stokno:int; &boy:int|text
KucukResimVer|stokno:int|text
HttpResimVer|stokno:int|none
YenilerVer|carino:int|rows
YenilerVer2|carino:int|packet
PevarYenilerVer|carino:int|rows
YenilerVerMobile|carino:int|rows
KampanyaliVer|cario:int; satici:int|rows
KampanyaliVer2|cario:int; satici:int|packet
PevarKampanyaliVer|cario:int; satici:int|rows
KampanyaliVermMobil|cario:int; satici:int|rows
DuyuruVer||rows
DuyuruVer2||rows
KayanYaziGetir||text
BannerResimVer|&size:int64|stream
BalonGetir|bil:sign|rows
BalonGetir2|carino:int; &sepet:int; &yenistok:int; &kampnayali:int; &duyuru:int; &Bakiye:int; &dosya:int|int
AcilisReklamAdet||int
AcilisREklamVer|sira:int|TAcilisEkran
AcilisEkranlarVer||TAcilisEkranlar
AcilisEkranlarVer2||TAcilisEkranlariki
AcilisEkranlariVerData||rows
SepetVer|carino:int|rows
SepetVer2|carino:int|packet
SepetMobilVer|carino:int|TMobilSepetler
SepetEkle|bilgim:sign; carino:int; stokno:int; barkod:text; stokadi:text; miktar:float; kdv:float; fiyat:float; indirim:float; verenid:int; k:int|int
SepetEkle2|bilgim:sign; carino:int; stokno:int; barkod:text; stokadi:text; miktar:float; kdv:float; fiyat:float; ind1:float; verenid:int; k:int; ind2:float; ind3:float; ind4:float|int
SepetGuncelle|bilgim:sign; carino:int; stokno:int; barkod:text; stokadi:text; miktar:float; kdv:float; fiyat:float; indirim:float; verenid:int; _sepetsirano:int|int
SepetGuncelle2|bilgim:sign; carino:int; stokno:int; barkod:text; stokadi:text; miktar:float; kdv:float; fiyat:float; ind1:float; verenid:int; _sepetsirano:int; ind2:float; ind3:float; ind4:float|int
SepetSatirSil|bilgi:sign; satirno:int; aciklamam:text|int
SepetHepsiniSil|bilgi:sign|int
SepetSecimGuncelle|sirano:int; secim:int|none
SepetSayisi|bil:sign|int
CariSepetVer|bil:sign; n:int|rows
TeslimVer||rows
KargoVer||rows
KargolarVer|gn:int|rows
SiparisKaydet|BB:sign; _carino:int; _teslim:int; _kargo:int; _aciklama:text; _verenid:int; _kargoyeni:int|bool
MobilSiparisKaydet|idnosu:int|int
SiparisAlinirmi|carino:int|text
OncekiSiparisler|carino:int|rows
OncekiSiparisler2|carino:int|rows
Oncekiler|carino:int|rows
SiparisAyrintisi|carino:int; idnosu:int|rows
SiparisAyrintisi2|carino:int; idnosu:int|rows
SiparisAytintisiDip|carino:int; siranosu:int|TSiparisDipAyrinti
BakiyelerVer|carino:int|rows
BakiyelerVer2|carino:int|rows
BakiyeDuzenle|k:sign; stokno:int; sepetsirano:int; siparissirano:int; Adet:float; Bakiye:float; barkod:text|int
BakiyeDegistir|k:sign; stokno:int; sepetsirano:int; siparissirano:int; Adet:float; Bakiye:float; barkod:text|int
BakiyeFiyatDegistir|k:sign; stokno:int; sepetsirano:int; siparissirano:int; Adet:float; Bakiye:float; barkod:text; fiyat:float; ind:float|int
CariEkstreVer|carino:int|rows
CariEkstreVer2|carino:int; TARIH1:float; TARIH2:float|rows
CariEkstreVer2Baslik|carino:int; tarih1:float|rows
FaturaGetir|carino:int; idnosu:int|rows
FaturaAltGetir|idnosu:int|rows
Tahsilat|idnosu:int|rows
SanalposSiranoVer|idnosu:int|int
SAnalPosPdfVer|sirano:int; &boy:int64|stream
CariDurumVer|carino:int|text
KurlariAl|&usd:float; &eur:float|int
DosyaListesi||rows
DosyaListesi2||rows
DosyaIndir|&size:int64|stream
BelgeIndir|sirano:int; &size:int64; &adi:text|stream
BelgeIndir2|sirano:int; &size:int64; &adi:text; bilgi:sign|stream
KelvomaVer||stream
CariAra|bil:sign; aranan:text|rows
CarileriVer||json
TusSonuclariVer|bil:sign|TTusSonuclari
RaporGetir|raporno:int; bolum:int; idno:int; carino:int; saticiadi:text; tarih1:float; tarih2:float; &size:int64|stream
RaporAlinanSiparisler|bilgi:sign; tarih1:float; tarih2:float|rows
RaporEnCokSatilanStoklar|bilgi:sign; tarih1:float; tarih2:float|rows
DSServerModuleCreate|Sender:object|none
EchoString|Value:text|text
ReverseString|Value:text|text
)";

// One instance of this per record class serves as its rpc::RecordFactory.
template <class T>
std::unique_ptr<rpc::Record> make()
{
    return std::make_unique<T>();
}

// Pairs a record's short class name, as written in the table, with its factory.
struct RecordClass
{
    QString name;
    rpc::RecordFactory factory;
};

const std::vector<RecordClass> &recordClasses()
{
    // Built once on first use; its order is the order recordClassNames reports.
    static const std::vector<RecordClass> classes = {
        {QStringLiteral("TSonucBilgisi"), &make<TSonucBilgisi>},
        {QStringLiteral("TSiparisDipAyrinti"), &make<TSiparisDipAyrinti>},
        {QStringLiteral("TTusSonuclari"), &make<TTusSonuclari>},
        {QStringLiteral("TMobilStok"), &make<TMobilStok>},
        {QStringLiteral("TMobilStoklar"), &make<TMobilStoklar>},
        {QStringLiteral("TMobilSepet"), &make<TMobilSepet>},
        {QStringLiteral("TMobilSepetler"), &make<TMobilSepetler>},
        {QStringLiteral("TMobilCariBilgisi"), &make<TMobilCariBilgisi>},
        {QStringLiteral("TAcilisEkran"), &make<TAcilisEkran>},
        {QStringLiteral("TAcilisEkranlar"), &make<TAcilisEkranlar>},
        {QStringLiteral("TAcilisEkranlariki"), &make<TAcilisEkranlariki>},
    };
    return classes;
}

rpc::ValueType typeOf(const QString &word)
{
    // Maps the table's type and result words to value types; "sign" and "object" both become
    // Object and differ only in the factory parse attaches.
    static const QHash<QString, rpc::ValueType> types = {
        {QStringLiteral("text"), rpc::ValueType::Text},      {QStringLiteral("int"), rpc::ValueType::Int},
        {QStringLiteral("int64"), rpc::ValueType::Int64},    {QStringLiteral("float"), rpc::ValueType::Double},
        {QStringLiteral("bool"), rpc::ValueType::Bool},      {QStringLiteral("sign"), rpc::ValueType::Object},
        {QStringLiteral("object"), rpc::ValueType::Object},  {QStringLiteral("callback"), rpc::ValueType::Callback},
        {QStringLiteral("none"), rpc::ValueType::None},      {QStringLiteral("rows"), rpc::ValueType::Reader},
        {QStringLiteral("packet"), rpc::ValueType::DataPacket}, {QStringLiteral("stream"), rpc::ValueType::Stream},
        {QStringLiteral("json"), rpc::ValueType::JsonArray},
    };
    const auto it = types.find(word);
    // A word missing from the map is taken as a record class name; in debug builds the assertion
    // catches a misspelt type word not starting with T.
    Q_ASSERT_X(it != types.end() || word.startsWith(u'T'), "catalogue", "unknown type word");
    return it == types.end() ? rpc::ValueType::Object : *it;
}

rpc::RecordFactory factoryOf(const QString &className)
{
    // Linear search by short name; a name not listed yields nullptr.
    for (const RecordClass &c : recordClasses()) {
        if (c.name == className)
            return c.factory;
    }
    return nullptr;
}

// Builds one MethodDef per table line, in table order.
std::vector<rpc::MethodDef> parse()
{
    std::vector<rpc::MethodDef> methods;
    // The raw table starts and ends with a newline; skipping empty parts drops those blank lines.
    const QStringList lines = QString::fromUtf16(Table).split(u'\n', Qt::SkipEmptyParts);
    for (const QString &line : lines) {
        // Example: "SifremiUnuttum|idsi:text; &mailvarmi:int|bool" splits into the name, the
        // parameter list and the result word.
        const QStringList parts = line.split(u'|');
        Q_ASSERT(parts.size() == 3);
        rpc::MethodDef m;
        m.name = parts[0].trimmed();
        // An empty parameter field, as in "DepartmanlariGetir||rows", gives no parameters; the
        // example above gives idsi (text) and mailvarmi (int, out).
        for (const QString &p : parts[1].split(u';', Qt::SkipEmptyParts)) {
            const QStringList nt = p.trimmed().split(u':');
            rpc::ParamDef param;
            param.name = nt[0];
            // A leading '&' marks an out parameter and is removed from the name; other parameters
            // keep ParamDef's default direction.
            if (param.name.startsWith(u'&')) {
                param.name.remove(0, 1);
                param.direction = rpc::Direction::Out;
            }
            param.type = typeOf(nt[1]);
            // A sign parameter also gets a factory, so a TSonucBilgisi can be created for it.
            if (nt[1] == QLatin1StringView("sign"))
                param.factory = &make<TSonucBilgisi>;
            m.params.push_back(param);
        }
        const QString result = parts[2].trimmed();
        m.result = typeOf(result);
        // Only record results get a factory; for a class absent from recordClasses the factory
        // stays null and resultClass keeps the word as written, such as a bare "TMobilStok" if it
        // were unlisted.
        if (m.result == rpc::ValueType::Object) {
            m.resultFactory = factoryOf(result);
            // A temporary record is created only to read its qualified class name from its meta.
            m.resultClass = m.resultFactory ? m.resultFactory()->meta().className : result;
        }
        // A method with no declared result columns gets an empty set, since value() returns a
        // default.
        m.columns = declaredResultColumns().value(m.name);
        methods.push_back(std::move(m));
    }
    return methods;
}

} // namespace

const rpc::MethodCatalogue &catalogue()
{
    // Parsed once on the first call; C++ initialises a function-local static only once, even with
    // concurrent callers.
    static const rpc::MethodCatalogue instance(parse());
    return instance;
}

QStringList recordClassNames()
{
    QStringList names;
    // Each class contributes one name, read from a temporary record's meta, in recordClasses
    // order.
    for (const RecordClass &c : recordClasses())
        names << c.factory()->meta().className;
    return names;
}

std::unique_ptr<rpc::Record> createRecord(const QString &className)
{
    // The text after the last dot is matched against the short names: "baglantiu.TSonucBilgisi"
    // gives "TSonucBilgisi", and a name without a dot is kept whole.
    const QString shortName = className.section(u'.', -1);
    for (const RecordClass &c : recordClasses()) {
        if (c.name == shortName) {
            std::unique_ptr<rpc::Record> r = c.factory();
            // A bare short name is accepted as it is; a qualified one must equal the record's own
            // qualified name, so a wrong unit prefix yields nullptr.
            if (r->meta().className == className || !className.contains(u'.'))
                return r;
        }
    }
    return nullptr;
}

} // namespace remote
