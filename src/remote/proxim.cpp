// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#include "remote/proxim.h"

#include "remote/catalogue.h"

// Every method below binds its arguments by ordinal through the catalogue
// entry of the same name (__func__), so a proxy method whose parameters drift
// from the catalogue fails loudly on first use.

TServerMethods1Client::TServerMethods1Client(rpc::Connection *ADBXConnection)
    : TServerMethods1Client(ADBXConnection, true)
{
}

// Both constructors end here: AInstanceOwner is handed to rpc::ProxyBase together with the method
// catalogue from remote::catalogue(), and the one-argument constructor forwards true. Every later
// run(__func__, ...) looks its method up in that catalogue.
TServerMethods1Client::TServerMethods1Client(rpc::Connection *ADBXConnection, bool AInstanceOwner)
    : rpc::ProxyBase(ADBXConnection, AInstanceOwner, remote::catalogue())
{
}

// Defaulted, because the class adds no fields of its own. Everything the proxy holds, including
// the results handed out by the methods below, is released by rpc::ProxyBase.
TServerMethods1Client::~TServerMethods1Client() = default;

TSonucBilgisi *TServerMethods1Client::BuyukGetir(const QString &idsi)
{
    // Slots are counted from zero across the parameters, and the result sits in the next slot
    // after them. Here idsi is slot 0, so the record is read with object(1). The static_cast takes
    // the catalogue's type on trust, and a nullptr result stays nullptr.
    return static_cast<TSonucBilgisi *>(run(__func__, idsi).object(1));
}

void TServerMethods1Client::CikisGonder(TSonucBilgisi *bilgi)
{
    // The record is upcast so that run always receives a record argument as rpc::Record *, as
    // every method here does. No result slot is read, because the method returns nothing.
    run(__func__, static_cast<rpc::Record *>(bilgi));
}

bool TServerMethods1Client::SifremiUnuttum(const QString &idsi, qint32 &mailvarmi)
{
    // idsi is slot 0 and mailvarmi is slot 1. mailvarmi is wrapped in rpc::out so the call can
    // write back into the caller's variable. The bool result follows in slot 2.
    return run(__func__, idsi, rpc::out(mailvarmi)).boolValue(2);
}

TMobilCariBilgisi *TServerMethods1Client::MobilCariBilgisiGetir(qint32 sirano, const QString &_idsi)
{
    // sirano and _idsi take slots 0 and 1, so the account record comes from slot 2.
    return static_cast<TMobilCariBilgisi *>(run(__func__, sirano, _idsi).object(2));
}

qint32 TServerMethods1Client::MailGonserCari(const QString &idsi, const QString &baslik, const QString &firmaadi, const QString &adres1, const QString &adres2, const QString &ilce, const QString &sehir, const QString &telefon, const QString &fax, const QString &vd, const QString &vn, const QString &yetkili, const QString &kullaniciadi, const QString &sifre, const QString &mail, const QString &kargoambar)
{
    // The sixteen text arguments fill slots 0 to 15, which puts the int result at 16. They all
    // share one type, so their order has to match the catalogue entry one for one.
    return run(__func__, idsi, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn, yetkili, kullaniciadi, sifre, mail, kargoambar).intValue(16);
}

qint32 TServerMethods1Client::MailGonserCariNormal(const QString &idsi, const QString &baslik, const QString &firmaadi, const QString &adres1, const QString &adres2, const QString &ilce, const QString &sehir, const QString &telefon, const QString &fax, const QString &vd, const QString &vn, const QString &yetkili, const QString &kullaniciadi, const QString &sifre, const QString &mail, const QString &kargoambar, const QString &konu)
{
    // The arguments are those of MailGonserCari with konu appended as slot 16, which moves the int
    // result to 17.
    return run(__func__, idsi, baslik, firmaadi, adres1, adres2, ilce, sehir, telefon, fax, vd, vn, yetkili, kullaniciadi, sifre, mail, kargoambar, konu).intValue(17);
}

ds::DataSet *TServerMethods1Client::StokAra(const QString &kod, const QString &carino, qint32 satici)
{
    // carino goes out as text here, although it is an int in every other method. Three inputs put
    // the row set at slot 3.
    return run(__func__, kod, carino, satici).reader(3);
}

QByteArray TServerMethods1Client::StokAraGetir(const QString &kod, TSonucBilgisi *bilgi)
{
    // Returns the raw data-packet bytes from slot 2 by value, where StokAraOskel and StokAraTarnis
    // return a proxy-owned DataSet instead.
    return run(__func__, kod, static_cast<rpc::Record *>(bilgi)).dataPacket(2);
}

ds::DataSet *TServerMethods1Client::StokAraOskel(const QString &kod, TSonucBilgisi *bilgi)
{
    return run(__func__, kod, static_cast<rpc::Record *>(bilgi)).reader(2);
}

ds::DataSet *TServerMethods1Client::StokAraTarnis(const QString &kod, TSonucBilgisi *bilgi)
{
    return run(__func__, kod, static_cast<rpc::Record *>(bilgi)).reader(2);
}

QByteArray TServerMethods1Client::StokAraTarnis2(const QString &kod, TSonucBilgisi *bilgi)
{
    return run(__func__, kod, static_cast<rpc::Record *>(bilgi)).dataPacket(2);
}

ds::DataSet *TServerMethods1Client::StokAraPevar(const QString &kod, TSonucBilgisi *bilgi)
{
    return run(__func__, kod, static_cast<rpc::Record *>(bilgi)).reader(2);
}

ds::DataSet *TServerMethods1Client::Kovandi(const QString &kod, TSonucBilgisi *bilgi)
{
    return run(__func__, kod, static_cast<rpc::Record *>(bilgi)).reader(2);
}

ds::DataSet *TServerMethods1Client::PevardeAra(const QString &s)
{
    // A single text input puts the row set at slot 1.
    return run(__func__, s).reader(1);
}

TMobilStoklar *TServerMethods1Client::MobilStokara(const QString &kod, TSonucBilgisi *bilgi, qint32 neresi, qint32 nekadar)
{
    // kod, bilgi, neresi and nekadar fill slots 0 to 3, so the stock list comes from slot 4.
    return static_cast<TMobilStoklar *>(run(__func__, kod, static_cast<rpc::Record *>(bilgi), neresi, nekadar).object(4));
}

qint32 TServerMethods1Client::MobilStokaraGeri(const QString &kod, TSonucBilgisi *bilgi, qint32 neresi, qint32 nekadar, rpc::Callback *geri)
{
    // The callback geri is bound as slot 4, after the same four inputs as MobilStokara, and the
    // int result is read from slot 5.
    return run(__func__, kod, static_cast<rpc::Record *>(bilgi), neresi, nekadar, geri).intValue(5);
}

TMobilStoklar *TServerMethods1Client::MobilStokaraAdimli(const QString &kod, TSonucBilgisi *bilgi, qint32 neresi, qint32 nekadar, qint32 ilk, qint32 Adet, bool &kalan, qint32 &toplam)
{
    // Slots are kod 0, bilgi 1, neresi 2, nekadar 3, ilk 4, Adet 5, kalan 6 and toplam 7, so the
    // list comes from slot 8. kalan and toplam are written back into the caller's variables.
    return static_cast<TMobilStoklar *>(run(__func__, kod, static_cast<rpc::Record *>(bilgi), neresi, nekadar, ilk, Adet, rpc::out(kalan), rpc::out(toplam)).object(8));
}

TMobilStok *TServerMethods1Client::MobilStokNoAra(qint32 stokno, TSonucBilgisi *bilgi)
{
    return static_cast<TMobilStok *>(run(__func__, stokno, static_cast<rpc::Record *>(bilgi)).object(2));
}

ds::DataSet *TServerMethods1Client::DepartmanlariGetir()
{
    // With no inputs, the row set is the only slot, index 0.
    return run(__func__).reader(0);
}

void TServerMethods1Client::AramaGonderAl(TSonucBilgisi *b, const QString &kod, qint32 Adet)
{
    // The record, kod and Adet go out, and nothing is read back.
    run(__func__, static_cast<rpc::Record *>(b), kod, Adet);
}

ds::DataSet *TServerMethods1Client::TumSiparislerVer(qint32 carino, qint32 stokno)
{
    return run(__func__, carino, stokno).reader(2);
}

rpc::Stream *TServerMethods1Client::ResimVer5(qint32 stokno, qint64 &boy)
{
    // boy is written back as slot 1, and the stream owned by the proxy is read from slot 2.
    return run(__func__, stokno, rpc::out(boy)).stream(2);
}

QJsonArray TServerMethods1Client::ResimVer6(qint32 stokno, qint64 &boy)
{
    // Same layout as ResimVer5, but the result is a QJsonArray returned by value.
    return run(__func__, stokno, rpc::out(boy)).jsonArray(2);
}

QString TServerMethods1Client::BuyukResimVer(qint32 stokno, qint32 &boy)
{
    // Here boy is 32-bit, unlike the 64-bit boy of ResimVer5 and ResimVer6.
    return run(__func__, stokno, rpc::out(boy)).text(2);
}

QString TServerMethods1Client::KucukResimVer(qint32 stokno)
{
    return run(__func__, stokno).text(1);
}

void TServerMethods1Client::HttpResimVer(qint32 stokno)
{
    // Only stokno is sent, and no slot is read.
    run(__func__, stokno);
}

ds::DataSet *TServerMethods1Client::YenilerVer(qint32 carino)
{
    return run(__func__, carino).reader(1);
}

QByteArray TServerMethods1Client::YenilerVer2(qint32 carino)
{
    // Returns the bytes of the packet from slot 1 rather than a DataSet.
    return run(__func__, carino).dataPacket(1);
}

ds::DataSet *TServerMethods1Client::PevarYenilerVer(qint32 carino)
{
    return run(__func__, carino).reader(1);
}

ds::DataSet *TServerMethods1Client::YenilerVerMobile(qint32 carino)
{
    return run(__func__, carino).reader(1);
}

ds::DataSet *TServerMethods1Client::KampanyaliVer(qint32 cario, qint32 satici)
{
    return run(__func__, cario, satici).reader(2);
}

QByteArray TServerMethods1Client::KampanyaliVer2(qint32 cario, qint32 satici)
{
    // cario and satici take slots 0 and 1, and the packet bytes come from slot 2.
    return run(__func__, cario, satici).dataPacket(2);
}

ds::DataSet *TServerMethods1Client::PevarKampanyaliVer(qint32 cario, qint32 satici)
{
    return run(__func__, cario, satici).reader(2);
}

ds::DataSet *TServerMethods1Client::KampanyaliVermMobil(qint32 cario, qint32 satici)
{
    return run(__func__, cario, satici).reader(2);
}

ds::DataSet *TServerMethods1Client::DuyuruVer()
{
    return run(__func__).reader(0);
}

ds::DataSet *TServerMethods1Client::DuyuruVer2()
{
    return run(__func__).reader(0);
}

QString TServerMethods1Client::KayanYaziGetir()
{
    // No inputs, so the text result is slot 0.
    return run(__func__).text(0);
}

rpc::Stream *TServerMethods1Client::BannerResimVer(qint64 &size)
{
    // size is the only input slot (0) and is written back, and the stream comes from slot 1.
    return run(__func__, rpc::out(size)).stream(1);
}

ds::DataSet *TServerMethods1Client::BalonGetir(TSonucBilgisi *bil)
{
    return run(__func__, static_cast<rpc::Record *>(bil)).reader(1);
}

qint32 TServerMethods1Client::BalonGetir2(qint32 carino, qint32 &sepet, qint32 &yenistok, qint32 &kampnayali, qint32 &duyuru, qint32 &Bakiye, qint32 &dosya)
{
    // carino is slot 0 and the six counters are slots 1 to 6, each written back to the caller. The
    // int result is slot 7.
    return run(__func__, carino, rpc::out(sepet), rpc::out(yenistok), rpc::out(kampnayali), rpc::out(duyuru), rpc::out(Bakiye), rpc::out(dosya)).intValue(7);
}

qint32 TServerMethods1Client::AcilisReklamAdet()
{
    // No inputs, so the int count is slot 0.
    return run(__func__).intValue(0);
}

TAcilisEkran *TServerMethods1Client::AcilisREklamVer(qint32 sira)
{
    // sira is slot 0, and the announcement record comes from slot 1.
    return static_cast<TAcilisEkran *>(run(__func__, sira).object(1));
}

TAcilisEkranlar *TServerMethods1Client::AcilisEkranlarVer()
{
    return static_cast<TAcilisEkranlar *>(run(__func__).object(0));
}

TAcilisEkranlariki *TServerMethods1Client::AcilisEkranlarVer2()
{
    // The list read here reports ownsItems() as false, so freeing it frees none of the
    // announcements it points to.
    return static_cast<TAcilisEkranlariki *>(run(__func__).object(0));
}

ds::DataSet *TServerMethods1Client::AcilisEkranlariVerData()
{
    return run(__func__).reader(0);
}

ds::DataSet *TServerMethods1Client::SepetVer(qint32 carino)
{
    return run(__func__, carino).reader(1);
}

QByteArray TServerMethods1Client::SepetVer2(qint32 carino)
{
    return run(__func__, carino).dataPacket(1);
}

TMobilSepetler *TServerMethods1Client::SepetMobilVer(qint32 carino)
{
    return static_cast<TMobilSepetler *>(run(__func__, carino).object(1));
}

qint32 TServerMethods1Client::SepetEkle(TSonucBilgisi *bilgim, qint32 carino, qint32 stokno, const QString &barkod, const QString &stokadi, double miktar, double kdv, double fiyat, double indirim, qint32 verenid, qint32 k)
{
    // The eleven inputs fill slots 0 to 10, which leaves the int result at 11.
    return run(__func__, static_cast<rpc::Record *>(bilgim), carino, stokno, barkod, stokadi, miktar, kdv, fiyat, indirim, verenid, k).intValue(11);
}

qint32 TServerMethods1Client::SepetEkle2(TSonucBilgisi *bilgim, qint32 carino, qint32 stokno, const QString &barkod, const QString &stokadi, double miktar, double kdv, double fiyat, double ind1, qint32 verenid, qint32 k, double ind2, double ind3, double ind4)
{
    // ind1 keeps the ninth position while ind2 to ind4 come after k. The discount arguments are
    // therefore not adjacent, and three extra inputs move the int result to 14.
    return run(__func__, static_cast<rpc::Record *>(bilgim), carino, stokno, barkod, stokadi, miktar, kdv, fiyat, ind1, verenid, k, ind2, ind3, ind4).intValue(14);
}

qint32 TServerMethods1Client::SepetGuncelle(TSonucBilgisi *bilgim, qint32 carino, qint32 stokno, const QString &barkod, const QString &stokadi, double miktar, double kdv, double fiyat, double indirim, qint32 verenid, qint32 _sepetsirano)
{
    // Same layout as SepetEkle, with _sepetsirano in the slot that k takes there.
    return run(__func__, static_cast<rpc::Record *>(bilgim), carino, stokno, barkod, stokadi, miktar, kdv, fiyat, indirim, verenid, _sepetsirano).intValue(11);
}

qint32 TServerMethods1Client::SepetGuncelle2(TSonucBilgisi *bilgim, qint32 carino, qint32 stokno, const QString &barkod, const QString &stokadi, double miktar, double kdv, double fiyat, double ind1, qint32 verenid, qint32 _sepetsirano, double ind2, double ind3, double ind4)
{
    // Same layout as SepetEkle2, with _sepetsirano in place of k, so the result is again slot 14.
    return run(__func__, static_cast<rpc::Record *>(bilgim), carino, stokno, barkod, stokadi, miktar, kdv, fiyat, ind1, verenid, _sepetsirano, ind2, ind3, ind4).intValue(14);
}

qint32 TServerMethods1Client::SepetSatirSil(TSonucBilgisi *bilgi, qint32 satirno, const QString &aciklamam)
{
    // The record, satirno and aciklamam take slots 0 to 2, and the int result is slot 3.
    return run(__func__, static_cast<rpc::Record *>(bilgi), satirno, aciklamam).intValue(3);
}

qint32 TServerMethods1Client::SepetHepsiniSil(TSonucBilgisi *bilgi)
{
    return run(__func__, static_cast<rpc::Record *>(bilgi)).intValue(1);
}

void TServerMethods1Client::SepetSecimGuncelle(qint32 sirano, qint32 secim)
{
    // Two int inputs go out, and nothing is read back.
    run(__func__, sirano, secim);
}

qint32 TServerMethods1Client::SepetSayisi(TSonucBilgisi *bil)
{
    return run(__func__, static_cast<rpc::Record *>(bil)).intValue(1);
}

ds::DataSet *TServerMethods1Client::CariSepetVer(TSonucBilgisi *bil, qint32 n)
{
    return run(__func__, static_cast<rpc::Record *>(bil), n).reader(2);
}

ds::DataSet *TServerMethods1Client::TeslimVer()
{
    return run(__func__).reader(0);
}

ds::DataSet *TServerMethods1Client::KargoVer()
{
    return run(__func__).reader(0);
}

ds::DataSet *TServerMethods1Client::KargolarVer(qint32 gn)
{
    return run(__func__, gn).reader(1);
}

bool TServerMethods1Client::SiparisKaydet(TSonucBilgisi *BB, qint32 _carino, qint32 _teslim, qint32 _kargo, const QString &_aciklama, qint32 _verenid, qint32 _kargoyeni)
{
    // Seven inputs put the bool result at slot 7.
    return run(__func__, static_cast<rpc::Record *>(BB), _carino, _teslim, _kargo, _aciklama, _verenid, _kargoyeni).boolValue(7);
}

qint32 TServerMethods1Client::MobilSiparisKaydet(qint32 idnosu)
{
    return run(__func__, idnosu).intValue(1);
}

QString TServerMethods1Client::SiparisAlinirmi(qint32 carino)
{
    return run(__func__, carino).text(1);
}

ds::DataSet *TServerMethods1Client::OncekiSiparisler(qint32 carino)
{
    return run(__func__, carino).reader(1);
}

ds::DataSet *TServerMethods1Client::OncekiSiparisler2(qint32 carino)
{
    return run(__func__, carino).reader(1);
}

ds::DataSet *TServerMethods1Client::Oncekiler(qint32 carino)
{
    return run(__func__, carino).reader(1);
}

ds::DataSet *TServerMethods1Client::SiparisAyrintisi(qint32 carino, qint32 idnosu)
{
    return run(__func__, carino, idnosu).reader(2);
}

ds::DataSet *TServerMethods1Client::SiparisAyrintisi2(qint32 carino, qint32 idnosu)
{
    return run(__func__, carino, idnosu).reader(2);
}

TSiparisDipAyrinti *TServerMethods1Client::SiparisAytintisiDip(qint32 carino, qint32 siranosu)
{
    // carino and siranosu take slots 0 and 1, so the record comes from slot 2.
    return static_cast<TSiparisDipAyrinti *>(run(__func__, carino, siranosu).object(2));
}

ds::DataSet *TServerMethods1Client::BakiyelerVer(qint32 carino)
{
    return run(__func__, carino).reader(1);
}

ds::DataSet *TServerMethods1Client::BakiyelerVer2(qint32 carino)
{
    return run(__func__, carino).reader(1);
}

qint32 TServerMethods1Client::BakiyeDuzenle(TSonucBilgisi *k, qint32 stokno, qint32 sepetsirano, qint32 siparissirano, double Adet, double Bakiye, const QString &barkod)
{
    return run(__func__, static_cast<rpc::Record *>(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod).intValue(7);
}

qint32 TServerMethods1Client::BakiyeDegistir(TSonucBilgisi *k, qint32 stokno, qint32 sepetsirano, qint32 siparissirano, double Adet, double Bakiye, const QString &barkod)
{
    return run(__func__, static_cast<rpc::Record *>(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod).intValue(7);
}

qint32 TServerMethods1Client::BakiyeFiyatDegistir(TSonucBilgisi *k, qint32 stokno, qint32 sepetsirano, qint32 siparissirano, double Adet, double Bakiye, const QString &barkod, double fiyat, double ind)
{
    // fiyat and ind extend the seven inputs of BakiyeDegistir to nine, which moves the int result
    // to slot 9.
    return run(__func__, static_cast<rpc::Record *>(k), stokno, sepetsirano, siparissirano, Adet, Bakiye, barkod, fiyat, ind).intValue(9);
}

ds::DataSet *TServerMethods1Client::CariEkstreVer(qint32 carino)
{
    return run(__func__, carino).reader(1);
}

ds::DataSet *TServerMethods1Client::CariEkstreVer2(qint32 carino, double TARIH1, double TARIH2)
{
    // The two dates travel as double values, passed on unchanged, and the row set follows in slot
    // 3.
    return run(__func__, carino, TARIH1, TARIH2).reader(3);
}

ds::DataSet *TServerMethods1Client::CariEkstreVer2Baslik(qint32 carino, double tarih1)
{
    return run(__func__, carino, tarih1).reader(2);
}

ds::DataSet *TServerMethods1Client::FaturaGetir(qint32 carino, qint32 idnosu)
{
    return run(__func__, carino, idnosu).reader(2);
}

ds::DataSet *TServerMethods1Client::FaturaAltGetir(qint32 idnosu)
{
    return run(__func__, idnosu).reader(1);
}

ds::DataSet *TServerMethods1Client::Tahsilat(qint32 idnosu)
{
    return run(__func__, idnosu).reader(1);
}

qint32 TServerMethods1Client::SanalposSiranoVer(qint32 idnosu)
{
    return run(__func__, idnosu).intValue(1);
}

rpc::Stream *TServerMethods1Client::SAnalPosPdfVer(qint32 sirano, qint64 &boy)
{
    return run(__func__, sirano, rpc::out(boy)).stream(2);
}

QString TServerMethods1Client::CariDurumVer(qint32 carino)
{
    return run(__func__, carino).text(1);
}

qint32 TServerMethods1Client::KurlariAl(double &usd, double &eur)
{
    // Both usd and eur are output slots, 0 and 1, written back into the caller's variables. The
    // int result is slot 2.
    return run(__func__, rpc::out(usd), rpc::out(eur)).intValue(2);
}

ds::DataSet *TServerMethods1Client::DosyaListesi()
{
    return run(__func__).reader(0);
}

ds::DataSet *TServerMethods1Client::DosyaListesi2()
{
    return run(__func__).reader(0);
}

rpc::Stream *TServerMethods1Client::DosyaIndir(qint64 &size)
{
    return run(__func__, rpc::out(size)).stream(1);
}

rpc::Stream *TServerMethods1Client::BelgeIndir(qint32 sirano, qint64 &size, QString &adi)
{
    // sirano is slot 0, size and adi are written back as slots 1 and 2, and the stream is slot 3.
    return run(__func__, sirano, rpc::out(size), rpc::out(adi)).stream(3);
}

rpc::Stream *TServerMethods1Client::BelgeIndir2(qint32 sirano, qint64 &size, QString &adi, TSonucBilgisi *bilgi)
{
    // bilgi comes after the two outputs, as slot 3, so the stream moves to slot 4.
    return run(__func__, sirano, rpc::out(size), rpc::out(adi), static_cast<rpc::Record *>(bilgi)).stream(4);
}

rpc::Stream *TServerMethods1Client::KelvomaVer()
{
    // No inputs, so the stream is slot 0.
    return run(__func__).stream(0);
}

ds::DataSet *TServerMethods1Client::CariAra(TSonucBilgisi *bil, const QString &aranan)
{
    return run(__func__, static_cast<rpc::Record *>(bil), aranan).reader(2);
}

QJsonArray TServerMethods1Client::CarileriVer()
{
    // No inputs; the JSON array is slot 0 and is returned by value.
    return run(__func__).jsonArray(0);
}

TTusSonuclari *TServerMethods1Client::TusSonuclariVer(TSonucBilgisi *bil)
{
    return static_cast<TTusSonuclari *>(run(__func__, static_cast<rpc::Record *>(bil)).object(1));
}

rpc::Stream *TServerMethods1Client::RaporGetir(qint32 raporno, qint32 bolum, qint32 idno, qint32 carino, const QString &saticiadi, double tarih1, double tarih2, qint64 &size)
{
    // Seven inputs plus the written-back size at slot 7 put the stream at slot 8.
    return run(__func__, raporno, bolum, idno, carino, saticiadi, tarih1, tarih2, rpc::out(size)).stream(8);
}

ds::DataSet *TServerMethods1Client::RaporAlinanSiparisler(TSonucBilgisi *bilgi, double tarih1, double tarih2)
{
    return run(__func__, static_cast<rpc::Record *>(bilgi), tarih1, tarih2).reader(3);
}

ds::DataSet *TServerMethods1Client::RaporEnCokSatilanStoklar(TSonucBilgisi *bilgi, double tarih1, double tarih2)
{
    return run(__func__, static_cast<rpc::Record *>(bilgi), tarih1, tarih2).reader(3);
}

void TServerMethods1Client::DSServerModuleCreate(rpc::Record *Sender)
{
    // Sender is already an rpc::Record *, so it needs no upcast, and no result is read.
    run(__func__, Sender);
}

QString TServerMethods1Client::EchoString(const QString &Value)
{
    // Value is slot 0 and the returned text slot 1; ReverseString uses the same layout.
    return run(__func__, Value).text(1);
}

QString TServerMethods1Client::ReverseString(const QString &Value)
{
    return run(__func__, Value).text(1);
}
