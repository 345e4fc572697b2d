// Copyright (c) the dalmiro authors. Licensed under the MIT licence.
#pragma once

#include "platform/rpc/callback.h"
#include "platform/rpc/error.h"
#include "platform/rpc/proxy.h"
#include "platform/rpc/stream.h"
#include "remote/baglantiu.h"
#include "remote/mobilstokunit.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>

namespace ds {
// Only pointers to ds::DataSet appear in this header, so a forward declaration is enough.
class DataSet;
}

/// The client proxy of the server class TServerMethods1: one method per
/// remote method, same names and parameter order (see remote/catalogue.h).
///
/// Result kinds: rows come as a ds::DataSet owned by the proxy (take them
/// over with copyFrom), data packets as bytes (loadPacket), streams as an
/// rpc::Stream owned by the proxy, records as pointers owned by the proxy
/// (nullptr when the server sent none), JSON arrays, texts and numbers by
/// value. What a method returns stays valid until the same method runs again
/// on this proxy or the proxy is destroyed.
///
/// Records passed in are freed by the proxy (pass a Kopyala copy, never a
/// record you keep); nullptr sends null.
class TServerMethods1Client : public rpc::ProxyBase
{
public:
    /// Throws rpc::Error when ADBXConnection is nullptr.
    explicit TServerMethods1Client(rpc::Connection *ADBXConnection);
    // AInstanceOwner is passed on to rpc::ProxyBase unchanged; the one-argument constructor passes
    // true.
    TServerMethods1Client(rpc::Connection *ADBXConnection, bool AInstanceOwner);
    // Destroying the proxy ends the validity of every pointer and stream any method has returned.
    ~TServerMethods1Client() override;

    // The returned record is owned by the proxy and is replaced by the next BuyukGetir call.
    TSonucBilgisi *BuyukGetir(const QString &idsi);
    void CikisGonder(TSonucBilgisi *bilgi);
    // mailvarmi is filled by the call, and the bool is the method's own result.
    bool SifremiUnuttum(const QString &idsi, qint32 &mailvarmi);
    TMobilCariBilgisi *MobilCariBilgisiGetir(qint32 sirano, const QString &_idsi);
    // The sixteen strings must keep this order, since they are bound by position.
    qint32 MailGonserCari(const QString &idsi, const QString &baslik, const QString &firmaadi, const QString &adres1, const QString &adres2, const QString &ilce, const QString &sehir, const QString &telefon, const QString &fax, const QString &vd, const QString &vn, const QString &yetkili, const QString &kullaniciadi, const QString &sifre, const QString &mail, const QString &kargoambar);
    // Identical to MailGonserCari except that konu is added last.
    qint32 MailGonserCariNormal(const QString &idsi, const QString &baslik, const QString &firmaadi, const QString &adres1, const QString &adres2, const QString &ilce, const QString &sehir, const QString &telefon, const QString &fax, const QString &vd, const QString &vn, const QString &yetkili, const QString &kullaniciadi, const QString &sifre, const QString &mail, const QString &kargoambar, const QString &konu);
    // carino is taken as text here, unlike the int carino of the other methods.
    ds::DataSet *StokAra(const QString &kod, const QString &carino, qint32 satici);
    QByteArray StokAraGetir(const QString &kod, TSonucBilgisi *bilgi);
    ds::DataSet *StokAraOskel(const QString &kod, TSonucBilgisi *bilgi);
    ds::DataSet *StokAraTarnis(const QString &kod, TSonucBilgisi *bilgi);
    QByteArray StokAraTarnis2(const QString &kod, TSonucBilgisi *bilgi);
    ds::DataSet *StokAraPevar(const QString &kod, TSonucBilgisi *bilgi);
    ds::DataSet *Kovandi(const QString &kod, TSonucBilgisi *bilgi);
    ds::DataSet *PevardeAra(const QString &s);
    TMobilStoklar *MobilStokara(const QString &kod, TSonucBilgisi *bilgi, qint32 neresi, qint32 nekadar);
    // geri is passed to the server with the call. The int returned is the method's own result.
    qint32 MobilStokaraGeri(const QString &kod, TSonucBilgisi *bilgi, qint32 neresi, qint32 nekadar, rpc::Callback *geri);
    // neresi and nekadar are passed as in MobilStokara. kalan and toplam are filled by the call
    // alongside the returned list.
    TMobilStoklar *MobilStokaraAdimli(const QString &kod, TSonucBilgisi *bilgi, qint32 neresi, qint32 nekadar, qint32 ilk, qint32 Adet, bool &kalan, qint32 &toplam);
    TMobilStok *MobilStokNoAra(qint32 stokno, TSonucBilgisi *bilgi);
    ds::DataSet *DepartmanlariGetir();
    void AramaGonderAl(TSonucBilgisi *b, const QString &kod, qint32 Adet);
    ds::DataSet *TumSiparislerVer(qint32 carino, qint32 stokno);
    // boy is filled by the call, and the stream stays owned by the proxy.
    rpc::Stream *ResimVer5(qint32 stokno, qint64 &boy);
    QJsonArray ResimVer6(qint32 stokno, qint64 &boy);
    // boy is a 32-bit output here, while ResimVer5 and ResimVer6 take a qint64.
    QString BuyukResimVer(qint32 stokno, qint32 &boy);
    QString KucukResimVer(qint32 stokno);
    void HttpResimVer(qint32 stokno);
    ds::DataSet *YenilerVer(qint32 carino);
    QByteArray YenilerVer2(qint32 carino);
    ds::DataSet *PevarYenilerVer(qint32 carino);
    ds::DataSet *YenilerVerMobile(qint32 carino);
    ds::DataSet *KampanyaliVer(qint32 cario, qint32 satici);
    QByteArray KampanyaliVer2(qint32 cario, qint32 satici);
    ds::DataSet *PevarKampanyaliVer(qint32 cario, qint32 satici);
    ds::DataSet *KampanyaliVermMobil(qint32 cario, qint32 satici);
    ds::DataSet *DuyuruVer();
    ds::DataSet *DuyuruVer2();
    QString KayanYaziGetir();
    rpc::Stream *BannerResimVer(qint64 &size);
    ds::DataSet *BalonGetir(TSonucBilgisi *bil);
    // Each of the six references is filled by the call, and the return value is separate from
    // them.
    qint32 BalonGetir2(qint32 carino, qint32 &sepet, qint32 &yenistok, qint32 &kampnayali, qint32 &duyuru, qint32 &Bakiye, qint32 &dosya);
    qint32 AcilisReklamAdet();
    TAcilisEkran *AcilisREklamVer(qint32 sira);
    // The returned list owns its announcements.
    TAcilisEkranlar *AcilisEkranlarVer();
    // The returned list owns none of its announcements; see TAcilisEkranlariki.
    TAcilisEkranlariki *AcilisEkranlarVer2();
    ds::DataSet *AcilisEkranlariVerData();
    ds::DataSet *SepetVer(qint32 carino);
    QByteArray SepetVer2(qint32 carino);
    TMobilSepetler *SepetMobilVer(qint32 carino);
    qint32 SepetEkle(TSonucBilgisi *bilgim, qint32 carino, qint32 stokno, const QString &barkod, const QString &stokadi, double miktar, double kdv, double fiyat, double indirim, qint32 verenid, qint32 k);
    // ind2 to ind4 follow k rather than ind1, so a caller passing the discounts in order must skip
    // over verenid and k.
    qint32 SepetEkle2(TSonucBilgisi *bilgim, qint32 carino, qint32 stokno, const QString &barkod, const QString &stokadi, double miktar, double kdv, double fiyat, double ind1, qint32 verenid, qint32 k, double ind2, double ind3, double ind4);
    qint32 SepetGuncelle(TSonucBilgisi *bilgim, qint32 carino, qint32 stokno, const QString &barkod, const QString &stokadi, double miktar, double kdv, double fiyat, double indirim, qint32 verenid, qint32 _sepetsirano);
    // _sepetsirano sits where SepetEkle2 has k.
    qint32 SepetGuncelle2(TSonucBilgisi *bilgim, qint32 carino, qint32 stokno, const QString &barkod, const QString &stokadi, double miktar, double kdv, double fiyat, double ind1, qint32 verenid, qint32 _sepetsirano, double ind2, double ind3, double ind4);
    qint32 SepetSatirSil(TSonucBilgisi *bilgi, qint32 satirno, const QString &aciklamam);
    qint32 SepetHepsiniSil(TSonucBilgisi *bilgi);
    void SepetSecimGuncelle(qint32 sirano, qint32 secim);
    qint32 SepetSayisi(TSonucBilgisi *bil);
    ds::DataSet *CariSepetVer(TSonucBilgisi *bil, qint32 n);
    ds::DataSet *TeslimVer();
    ds::DataSet *KargoVer();
    ds::DataSet *KargolarVer(qint32 gn);
    bool SiparisKaydet(TSonucBilgisi *BB, qint32 _carino, qint32 _teslim, qint32 _kargo, const QString &_aciklama, qint32 _verenid, qint32 _kargoyeni);
    qint32 MobilSiparisKaydet(qint32 idnosu);
    QString SiparisAlinirmi(qint32 carino);
    ds::DataSet *OncekiSiparisler(qint32 carino);
    ds::DataSet *OncekiSiparisler2(qint32 carino);
    ds::DataSet *Oncekiler(qint32 carino);
    ds::DataSet *SiparisAyrintisi(qint32 carino, qint32 idnosu);
    ds::DataSet *SiparisAyrintisi2(qint32 carino, qint32 idnosu);
    TSiparisDipAyrinti *SiparisAytintisiDip(qint32 carino, qint32 siranosu);
    ds::DataSet *BakiyelerVer(qint32 carino);
    ds::DataSet *BakiyelerVer2(qint32 carino);
    qint32 BakiyeDuzenle(TSonucBilgisi *k, qint32 stokno, qint32 sepetsirano, qint32 siparissirano, double Adet, double Bakiye, const QString &barkod);
    qint32 BakiyeDegistir(TSonucBilgisi *k, qint32 stokno, qint32 sepetsirano, qint32 siparissirano, double Adet, double Bakiye, const QString &barkod);
    qint32 BakiyeFiyatDegistir(TSonucBilgisi *k, qint32 stokno, qint32 sepetsirano, qint32 siparissirano, double Adet, double Bakiye, const QString &barkod, double fiyat, double ind);
    ds::DataSet *CariEkstreVer(qint32 carino);
    // The dates are plain double values and are sent exactly as given.
    ds::DataSet *CariEkstreVer2(qint32 carino, double TARIH1, double TARIH2);
    ds::DataSet *CariEkstreVer2Baslik(qint32 carino, double tarih1);
    ds::DataSet *FaturaGetir(qint32 carino, qint32 idnosu);
    ds::DataSet *FaturaAltGetir(qint32 idnosu);
    ds::DataSet *Tahsilat(qint32 idnosu);
    qint32 SanalposSiranoVer(qint32 idnosu);
    rpc::Stream *SAnalPosPdfVer(qint32 sirano, qint64 &boy);
    QString CariDurumVer(qint32 carino);
    // usd and eur are both outputs filled by the call.
    qint32 KurlariAl(double &usd, double &eur);
    ds::DataSet *DosyaListesi();
    ds::DataSet *DosyaListesi2();
    rpc::Stream *DosyaIndir(qint64 &size);
    // size and adi are outputs filled by the call, and the stream is owned by the proxy.
    rpc::Stream *BelgeIndir(qint32 sirano, qint64 &size, QString &adi);
    // bilgi follows the two outputs, so it must be given after size and adi.
    rpc::Stream *BelgeIndir2(qint32 sirano, qint64 &size, QString &adi, TSonucBilgisi *bilgi);
    rpc::Stream *KelvomaVer();
    ds::DataSet *CariAra(TSonucBilgisi *bil, const QString &aranan);
    QJsonArray CarileriVer();
    TTusSonuclari *TusSonuclariVer(TSonucBilgisi *bil);
    // size, the last parameter, is an output filled by the call.
    rpc::Stream *RaporGetir(qint32 raporno, qint32 bolum, qint32 idno, qint32 carino, const QString &saticiadi, double tarih1, double tarih2, qint64 &size);
    ds::DataSet *RaporAlinanSiparisler(TSonucBilgisi *bilgi, double tarih1, double tarih2);
    ds::DataSet *RaporEnCokSatilanStoklar(TSonucBilgisi *bilgi, double tarih1, double tarih2);
    // Takes any rpc::Record, and like the other record arguments it is handed over to the proxy.
    void DSServerModuleCreate(rpc::Record *Sender);
    QString EchoString(const QString &Value);
    QString ReverseString(const QString &Value);
};
