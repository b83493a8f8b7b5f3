# The words the rules know, by group, accent-free. "rang(e|er)" stands for range and
# ranger; a phrase is matched word by word. Adding a way to say something is adding a
# form here.
function Get-CommandWordGroups {
    $groups = [ordered]@{
        # Set aside before matching and before taking an object.
        'filler'        = "stp; svp; please; plz; s il te plait; s il vous plait; peux tu; tu peux; pourrais tu; tu pourrais; " +
                          "est ce que tu peux; est ce que tu pourrais; est ce que tu veux bien; je voudrais; je veux; j aimerais; " +
                          "je voudrais que tu; je veux que tu; j aimerais que tu; merci de; merci d; mets moi; met moi; tu veux bien; " +
                          "ca te derange de; ca te derange d; ca te derangerait de; vous pouvez; pouvez vous; pourriez vous; vous pourriez; " +
                          "auriez vous l amabilite de; auriez vous l amabilite d; je vous prie de; je vous prie d; veuillez; voudriez vous; " +
                          "tu voudrais bien; est ce que vous pouvez; est ce que vous pourriez; est il possible de; serait il possible de; " +
                          "tu serais gentil de; je souhaiterais; je souhaite; je souhaiterais que vous; j aimerais que vous; je voudrais que vous; voudriez vous; voulez vous; merci de bien vouloir; pourriez vous; vous serait il possible de; serait il possible de; auriez vous la gentillesse de; ayez l amabilite de; je vous serais reconnaissant de; je vous serais reconnaissante de; vous pourriez; pouvez vous; est ce que vous pourriez; est ce que vous pouvez; s il vous plait; je vous en prie; est ce que tu voudrais bien; voudrais tu; ca t embete de; ca t embeterait de; tu pe; tpeu; tu peu; tu px; t peux; tu peut; quand tu peux; quand tu pourras; " +
                          "quand tu as le temps; des que tu peux; si tu peux; stp; jveux; jvoudrais; je voudrai; j aimerai; n oublie pas de; n oublie pas d; oublie pas de; oublie pas d; noublie pas de; noublie pas d; " +
                          "j aurais besoin que tu; j ai besoin que tu; j aurais besoin que vous; ca te dirait de; ca te dirait d; ca vous dirait de; " +
                          "ce serait bien de; ce serait bien d; ce serait bien que tu; ca serait bien de; ca serait bien que tu; ce serait gentil de; ca serait gentil de; " +
                          "ce serait sympa de; ca serait sympa de; ce serait cool de; ca serait cool de; ce serait top de; " +
                          "est ce que ce serait possible de; est ce que ce serait possible d; ce serait possible de; ca serait possible de; est ce possible de; " +
                          "je me demandais si tu pourrais; je me demandais si tu pouvais; je me demandais si vous pourriez; je me demandais si vous pouviez; " +
                          "je vais te demander de; je vais vous demander de; je te demande de; je vous demande de; je voudrais te demander de; je voudrais vous demander de; " +
                          "il faudrait que tu; faudrait que tu; il faut que tu; faut que tu; allez on; bon on; aller on"
        # A question or a negation: the PC actions stand aside.
        'ask'           = 'comment; pourquoi'
        'ask-start'     = 'quand; quoi; est ce que; est ce qu; qu est ce; c est quoi; a quoi; que veut dire; ca veut dire; quel est; quelle est; quels sont; quelles sont; kesako'
        'literal'       = 'cherch(e|er|es|ez); recherch(e|er|es|ez); note; noter; notes; prends note; prend note; cr(e|ee)(|r|s|z); fais un dossier; ; prends une note; prend une note; fais une note; fait une note; ecris une note; ecrire une note; ecris sur une note; fais moi une note; faire une note; nouvelle note; note sur le bureau; googl(er|es|ez); tape sur google; regarde sur internet; fais une recherche; prenez note; prenez une note; notez; notez que; ecrivez une note; faites une note; inscris; inscrivez; pense bete; memo; effectue une recherche; effectuer une recherche; effectuez une recherche; mets dans une note; met dans une note; mets le dans une note; ajoute une note; ajoute dans une note; ajoute dans mes notes; mets en note; fais un pense bete; fais moi un pense bete; ecris un pense bete; mets un pense bete; fais un memo; fais moi un memo; ecris un memo; laisse une note; laisse moi une note; redige une note; ' +
                          'rappel; rappelle moi; rappelle nous; rappelles moi; fais moi penser; reveille moi'
        # A pending question confirmed ("digit" is given to every request holding a digit).
        'confirm'       = 'oui; ok; vas y; vasy; d accord; cherche'
        'ne'            = 'ne; n'
        'neg-phrase'    = 'pas la peine; pas besoin; inutile; evit(e|er|es|ez); hors de question; surtout pas; pas question; non merci; interdit; touche pas; touchez pas; ne touche pas; laisse tomber; laissez tomber; laisse comme; laissez comme; je veux pas; veux pas; je ne veux pas; je ne souhaite pas; ne surtout pas'
        'not'           = 'pas; jamais'
        # Actions.
        'again'         = 'encore; pareil; rebelote; idem; de nouveau; again; meme chose; la meme; recommence; refais; pareil pour'
        'as-before'     = 'comme avant; comme c etait; comme c etait avant'
        'undo'          = 'annul(e|er|es|ez); defai(s|re|t); comme avant; remet(|s|tre) comme avant; remettre en place; remets en place'
        'sort'          = 'rang(e|er|es|ez|ement|ements); tri; tri(e|er|es|ez); organis(e|er|es|ez); class(er|ez); mets de l ordre; mettre de l ordre; met de l ordre; de l ordre; du tri; un peu de tri; fais le tri; faire le tri; fait le tri'
        'desktop'       = 'bureau; bureaux'
        'downloads'     = 'telechargement(|s); download(|s); telecharge(|s|e|es); dossier des telechargements; dl'
        'documents'     = 'document(|s)'
        'pictures'      = 'image(|s); photo(|s)'
        'off'           = 'etein(s|t|dre|dra|drais|ds); eteign(ez|e|es|ons); shutdown; coupe le pc; coupe l ordi; coupe l ordinateur; couper le pc; couper l ordi; coupe le pc; extinction; lextinction; arret(e|er|ez) le pc; arret(e|er|ez) l ordi; arret(e|er|ez) l ordinateur; arret(e|er|ez) la machine; arret(e|er|ez) lordi; arret(e|er|ez) le portable; arret du pc; arret de l ordi; arret de l ordinateur; arret de la machine; arret de lordi'
        'not-pc'        = 'son; volume; ecran; lumiere(|s); wifi; bluetooth; musique; micro; camera; tele; television; tv; notification(|s); lampe'
        # Things of the house: "range ta chambre", "éteins la lumière du salon", "nettoie la
        # cuisine" ask nothing of the PC.
        'household'     = 'chambre(|s); cuisine; maison; salon; placard(|s); casier(|s); armoire(|s); garage; vaisselle; lave vaisselle; linge; jouet(|s); voiture; table; porte(|s); volet(|s); chauffage; radiateur(|s); gaz; four; frigo; frigidaire; lit; tiroir(|s); valise(|s); salle de bain; toilettes; wc; douche; robinet; lampe(|s); jardin; cave; grenier; assiette(|s); lessive; machine a laver; seche linge; clim; climatisation; plafonnier; bougie(|s); aspirateur; poele; casserole(|s); frigidaire; micro ondes; bouilloire; cafetiere; ventilateur; portail; garage'
        'restart'       = 'redemarr(e|er|es|ez|age); reboot; reboot(|e|er|es|ez); restart; relanc(e|er|ez) le pc; relanc(e|er|ez) l ordi; relanc(e|er|ez) l ordinateur; relanc(e|er|ez) la machine; relanc(e|er|ez) windows'
        'sleep'         = 'veille; dor(s|t|mir); sleep; en dodo; fais dodo; endors; endormir'
        'lock'          = 'verrouill(e|er|es|ez|age); lock'
        # The PC "en pause" is its sleep; a PC or a screen blocked is locked.
        'pause'         = 'pause'
        'block'         = 'bloqu(e|er|ez)'
        'capture'       = 'captur(e|er|es|ez); screenshot(|s); capture d ecran; screen; capture ecran; photo de l ecran; photo d ecran; imprime ecran; impr ecran; screenshoot; screenshote; imprim ecran; impr ecran; print screen; printscreen; impression ecran; impression d ecran'
        'bin'           = 'corbeille(|s); poubelle(|s)'
        'clean'         = 'nettoi(e|es|ent); nettoy(er|ez|age); temporaire(|s); temp; tmp; clean; netoi(e|es); fichiers inutiles; effac(e|er|ez) les fichiers temporaires; effac(e|er|ez) les temporaires; supprim(e|er|ez) les fichiers temporaires; supprim(e|er|ez) les temporaires; vid(e|er|ez) les fichiers temporaires; vid(e|er|ez) les temporaires; fais de la place; faire de la place; fait de la place; libere de la place; liberer de la place; liberez de la place; libere de l espace; liberer de l espace; liberez de l espace; gagne de la place; gagner de la place'
        'volume'        = 'volume(|s); son; musique; zik; zic; sono; haut parleur(|s); volum; j entends rien; j entends pas; j entend rien; j entend pas; on entend rien; on entend pas; on entend plus rien; j entends plus rien; je n entends rien; je n entends pas; on n entend rien; on n entend pas; j entends que dalle; on entend que dalle; c est trop bas; c est pas assez fort; j entends mal; on entend mal; j entend mal; j entends pas bien; on entend pas bien; plus fort; moins fort; parle plus fort; on s entend plus; on ne s entend plus; on s entend pas; on ne s entend pas; on s entend plus parler'
        'screen'        = 'ecran(|s); moniteur; affichage; lecran'
        'up-verb'       = 'augment(e|er|es|ez); mont(e|er|es|ez); hausse(|r|s|z); remont(e|er|es|ez); eclairci(s|r|ssez); eclair(e|er|ez); pousse(|r|z); monte(|r)'
        'down-verb'     = 'baiss(e|er|es|ez); diminu(e|er|es|ez); redui(s|re|t); descend(s|re|ez); assombri(s|r|ssez); attenu(e|er|ez)'
        'up-complaint'  = 'trop bas; trop faible; pas assez fort; trop sombre; pas assez lumineux; j entends rien; j entends pas; j entend rien; j entend pas; on entend rien; on entend pas; on entend plus rien; j entends plus rien; je n entends rien; je n entends pas; on n entend rien; on n entend pas; j entends que dalle; on entend que dalle; c est trop bas; c est pas assez fort; j y vois rien; j y vois pas; on y voit rien; on y voit pas; je vois rien; on voit rien; je n y vois rien; on n y voit rien; j entends mal; on entend mal; j entend mal; j entends pas bien; on entend pas bien'
        'down-complaint'= 'trop fort; trop haut; trop lumineux; trop clair; trop eleve; ca m eblouit; ca eblouit; m eblouit; je suis ebloui(|e); ca pique les yeux; mal aux yeux; on s entend plus; on ne s entend plus; on s entend pas; on ne s entend pas'
        'up-adj'        = 'plus fort; plus haut; a fond; a donf; au max; maximum; plus clair; plus lumineux; du son; plus de son; encore du son'
        'down-adj'      = 'moins fort; plus bas; moins haut; au minimum; minimum; plus sombre; moins lumineux'
        'up-word'       = 'plus; fort; haut; up'
        'down-word'     = 'moins; bas; faible; down'
        'mute'          = 'muet(|te); silence; mute; sourdine; coupe le son; coupe son; couper le son; coupe la musique; etein(s|dre) le son; enleve le son; remet(|s) le son; unmute; demute; reactive le son; rallume le son; remets du son; remet du son'
        'brightness'    = 'luminosite; lumiere; brightness; lumi; eclairage; luminosite de l ecran; trop sombre; pas assez lumineux; trop lumineux; j y vois rien; j y vois pas; on y voit rien; on y voit pas; je vois rien; on voit rien; je n y vois rien; on n y voit rien; ca m eblouit; ca eblouit; m eblouit; je suis ebloui(|e); ca pique les yeux; trop clair; mal aux yeux'
        'info'          = 'info(|s); information(|s); caracteristique(|s); config; configuration'
        'pc-summary'       = 'ram; memoire vive; processeur; cpu; version de windows; quel windows; place sur le disque; place sur mon disque; place sur le pc; espace disque; espace libre; disque dur; specs; config du pc; configuration du pc; carte graphique; stockage; place libre; combien de memoire; quelle memoire; combien d espace; espace restant; place restante; systeme d exploitation; version windows; quelle version; caracteristiques de l ordinateur; la configuration; combien de place; reste combien de place; quelle place; combien d espace libre; combien de stockage'
        'slow-word'     = 'lent(|e); rame; rament; ramer; lag(|ue|uent|gue); ralenti(|t); rame trop; galere; mouline'
        'pc'            = 'pc; ordi; ordinateur; machine; systeme; lordi; lordinateur; becane; pc portable; portable'
        'search'        = 'cherch(e|er|es|ez); recherch(e|er|es|ez); googl(er|es|ez); tape sur google; regarde sur google; regarde sur internet; regarde sur le net; fais une recherche; faire une recherche; fait une recherche; sur internet; effectue une recherche; effectuer une recherche; effectuez une recherche; recherche internet; renseigne moi sur; renseignez moi sur; trouve moi; trouvez moi; trouve nous; me trouver; nous trouver; me chercher; degote moi; deniche moi'
        'timer'         = 'rappeliez; me prevenir; nous prevenir; minuteur(|s); timer; chrono; chronometre; compte a rebours; rappel(|s|le|les|lez|ler); reveill(e|er|ez); alarme(|s); minuterie(|s); sonnerie; reveil; previens moi; previens nous; prevenez moi; previens moi dans'
        'timer-noun'    = 'minuteur(|s); timer; chrono; chronometre; compte a rebours; rappel(|s); alarme(|s); reveil; minuterie(|s)'
        'remind'        = 'rappeliez; me prevenir; nous prevenir; rappel(|le|les|lez|ler); reveill(e|er|ez); alarme(|s); fais moi penser; previens moi; previens nous; prevenez moi'
        'stop'          = 'annul(e|er|es|ez); arret(e|er|es|ez); stop(|pe|per|pez); coup(e|er|ez); supprim(e|er|es|ez); enlev(e|er|ez); desactiv(e|er|ez)'
        'power-word'    = 'extinction; arret; redemarrage; shutdown; lextinction'
        'close'         = 'ferm(e|er|es|ez); quitt(e|er|es|ez); kill; tu(e|er|ez); degag(e|er|ez); vir(e|er|ez); close'
        'visit'         = 'regarder; va sur; vas sur; aller sur; mets moi; met moi; mets; met; mettre; allez sur; va voir; allez voir; aller voir; rendez vous sur'
        'show'          = 'montr(e|ez) moi; affich(e|er|ez); fais moi voir; faites moi voir; je veux voir; je voudrais voir; j aimerais voir; jaimerais voir; je souhaite voir; je souhaiterais voir; laisse moi voir; voir'
        'open'          = 'ouvr(e|ir|es|ez); lanc(e|er|es|ez); demarr(e|er|es|ez); launch; run'
        # A later time that says no delay: a power action then asks how long.
        'later'         = 'tantot; plus tard; tout a l heure; tout a lheure; dans un moment; dans un instant; dans pas longtemps; d ici peu; ce soir; cette nuit; avant de dormir; avant de me coucher'
        'delay'         = 'dans; d ici; ds; dici'
        'must'          = 'il faut; faut; il faudrait; faudrait'
        'at'            = 'a; vers; pour'
        'tomorrow'      = 'demain'
        # Built-in replies.
        'hour'          = 'heure(|s); lheure; lheures'
        'date'          = 'date; quel jour; on est quel; quelle date; on est le combien; quel mois; en quel mois; quelle semaine; dans quelle semaine; quelle annee; quel numero de semaine; c est quel jour; quel jour on est; on est le combien'
        'ai-settings'   = 'reglages ia; reglage ia; vraie ia; cle api; ollama; reglages de l ia; reglage de l ia; parametres de l ia; parametres ia; parametre ia; config de l ia; configuration de l ia; reglages de ia; parametres de lia; reglages de lia; reglage de lia'
        'activate'      = 'activ(e|er|es|ez)'
        'connect'       = 'connect(e|er|es|ez)'
        'ia'            = 'ia; intelligence artificielle; lia'
        'ai-status'     = 't es une vraie personne; tu es une vraie personne; es tu une vraie personne; t es un robot; tu es un robot; es tu un robot; t es humain; tu es humain; es tu humain; t es un humain; tu es un humain; connecte a une ia; connecte a l ia; connecte a une intelligence artificielle; connectee a une ia; branche a une ia; quel modele; ia connectee; ia locale; tu es une ia; es tu une ia; t es une ia; tu es une intelligence artificielle; t es une ia; tes une ia; t une ia; y a une ia; il y a une ia; ia branchee; intelligence artificielle connectee; chatgpt; chat gpt; es tu une ia; est ce que t es une ia; une ia dedans; t es une intelligence artificielle; tu es une intelligence artificielle; t es connecte a une ia; t es connecte a une intelligence artificielle; es tu connecte; etes vous une ia; vous etes une ia; etes vous une intelligence artificielle; vous etes une intelligence artificielle; quelle ia; avez vous une ia; as tu une ia; ia activee; ia active; ia est elle connectee; intelligence artificielle activee'
        'ask-ai'        = 'demand(e|er|ez); pose la question; pose une question; interrog(e|er|ez)'
        'greet'         = 'allo; bonjour hi; bonjour; salut; coucou; hello; yo; bonsoir; slt; bjr; cc; hey; hi; wesh'
        'how-are-you'   = 'ca va; comment vas tu; comment tu vas; la forme; tu vas bien; comment allez vous; sa va; ca va toi; sa va toi; cv; tu vas bien; la forme; ca roule; ca gaze; quoi de neuf; comment ca va; tu vas comment; la patate; bien ou quoi'
        'not-well'      = 'ca va pas; ca va mal'
        'who'           = 'j ai besoin d aide; jai besoin d aide; besoin de ton aide; besoin d un coup de main; mode d emploi; qui es tu; tu t appelles; ton nom; tu fais quoi; que sais tu faire; que peux tu faire; aide moi; aidez moi; t es qui; tu es qui; qui est tu; t es quoi; tu sers a quoi; a quoi tu sers; tu sais faire quoi; qu est ce que tu sais faire; qu est ce que tu peux faire; t qui; t ki; tu sers a quoi; tu peux faire quoi; tu fais quoi comme truc'
        'help'          = 'aide; help; a l aide; m aider; comment ca marche; comment tu marches; comment tu fonctionnes'
        'thanks'        = 'merci; mrc; thx; thanks'
        'thanks-phrase' = 'c est gentil; cest gentil; c est sympa; cest sympa; trop gentil; trop sympa; merci ben; merci a toi; merci a vous; merci pour tout; mci; merki; merci beaucoup; super merci; merci bcp; merci mille fois; je vous remercie; je te remercie; merci infiniment; merci mille fois; mille mercis; merci bien; merci encore'
        'bye'           = 'a la prochaine; a la revoyure; bonne continuation; au revoir; a plus; bonne nuit; bonne journee; bonne soiree; a bientot; a plus tard; bye; ciao; a toute; a demain; bonne fin de journee; bonne soiree a vous; au plaisir; bonne nuit a vous'
        'joke'          = 'blague(|s); fais moi rire; histoire drole; devinette'
        'tell'          = 'racont(e|er|es|ez)'
        'funny'         = 'drole(|s)'
        'calc'          = 'combien; calcul; calcul(e|er|es|ez); cb'
        'op'            = 'plus; moins; fois; multipli(e|er|es); divis(e|er|es)'
        'number'        = 'dizaine; douzaine; quinzaine; vingtaine; trentaine; quarantaine; cinquantaine; soixantaine; centaine; zero; un; une; deux; trois; quatre; cinq; six; sept; huit; neuf; dix; onze; douze; treize; quatorze; quinze; seize; vingt; trente; quarante; cinquante; soixante; cent; cents; mille; septante; huitante; octante; nonante'
        'weather'       = 'il fait froid; il fait chaud; fait il froid; fait il chaud; froid dehors; chaud dehors; meteo; quel temps; pleuvoir; il pleut; va pleuvoir; pluie; neiger; il neige; va neiger; fera beau; fait beau; fait il beau; temperature dehors; quelle temperature; prendre un parapluie; parapluie'
        'slow'          = 'pc rame; ordi rame; ordinateur rame; trop lent; pc lent; ordi lent; ordinateur lent; pc est lent; ordi est lent; pc qui rame; liberer de la place; plus de place; disque plein'
        'note'          = 'note; noter; notes; prends note; prend note; prends une note; fais une note; ecris une note; ecrire une note; nouvelle note; faire une note; prenez note; prenez une note; notez; ecrivez une note; faites une note; pense bete; memo; post it; mets dans une note; met dans une note; mets le dans une note; ajoute une note; ajoute dans une note; ajoute dans mes notes; mets en note'
        'folder'        = 'dossier(|s); repertoire(|s)'
        'google-word'   = 'google'
        'google'        = 'connexion google; compte google; se connecter'
        'sad'           = 'tanne; tannee; ecoeure; ecoeuree; j en ai marre; jen ai marre; j en ai ras le bol; ras le bol; triste; tristesse; deprime(|e); cafard; demoralise(|e); malheureux; malheureuse; je suis fatigue(|e); je suis triste; je suis enerve(|e); ca va pas; je vais mal; je suis deprime(|e); je suis stresse(|e); j ai le moral a zero; jsuis creve(|e); je suis creve(|e); jsuis deg; je suis deg; j en peux plus; remonter le moral; remonte moi le moral; sale journee; jsuis triste; jsuis trop deg; je suis epuise(|e); journee de merde; je deprime; le moral a zero; je me sens seul(|e); je m ennuie; le moral n est pas bon; je n ai pas le moral; j ai pas le moral; je suis deprime(|e); coup de blues; j ai le cafard'
        'compliment'    = 't es cool; tes cool; tu es cool; tu es utile; tu es tres utile; tu es vraiment utile; tu es super utile; t es utile; t es tres utile; t es super utile; bien joue; chapeau; tu geres; tu gere; t es au top; tu es au top; tu es genial(|e); tu es intelligent(|e); t es fort(|e); tu es fort(|e); tu es le meilleur; bravo; t es genial(|e); t es trop fort(|e); tes trop fort(|e); t es vraiment genial(|e); t es genial(|e); t es trop bien; tes genial(|e); t es le meilleur; t es la meilleure; trop fort; t es vraiment genial; vous etes formidable; vous etes genial(|e); vous etes tres aimable; vous etes gentil(|le); tu es gentil(|le); t es gentil(|le); tu es formidable; quel genie'
        'and'           = 'et; puis; ensuite; aussi; apres'
        # The agent.
        'forget'        = 'oubliez tout; effacez tout; effacez votre memoire; oubliez mon prenom; oublie mon prenom; oublie tout; efface ta memoire; efface la memoire; tout oublier; oublier tout; efface tout ce que tu sais; oublie moi; efface ma memoire; oublie tout sur moi'
        'memory'        = 'que savez vous de moi; qu est ce que vous savez de moi; vous savez quoi sur moi; ce que vous savez de moi; que savez vous sur moi; que sais tu de moi; ta memoire; tu te souviens de quoi; mes habitudes; tu sais quoi sur moi; qu est ce que tu sais sur moi; que sais tu sur moi; tu sais quoi de moi; ce que tu sais de moi; qu est ce que tu sais de moi; tu connais quoi de moi; tu te rappelles de quoi; tu te souviens de quoi sur moi; tu te rappelles quoi de moi; tu sais quoi sur moi; qu est ce que tu as retenu; tu as retenu quoi; ce que tu as retenu'
        'remember'      = 'souviens; retiens; souvenir; retenir; n oublie pas que; garde en memoire; garder en memoire; gardez en memoire; memoris(e|er|ez); enregistre dans ta memoire; mets dans ta memoire; note dans ta memoire'
        'name'          = 'moi c est; moi cest; appelle; jmappelle; jm appelle; prenom; appelez moi'
        'settings'      = 'parametres; reglages; options'
        'favorite'      = 'favori(|s); prefere; preferee'
        'ideas'         = 'jsp quoi faire; je sais pas quoi faire; je ne sais pas quoi faire; jsais pas quoi faire; je m ennuie; jm ennuie; idee(|s); que peux tu faire pour moi; propos(e|es|er); conseill(e|es|er); conseil(|s); suggestion(|s)'
        'chores'        = 'menage complet; tout nettoyer; nettoyage complet; fais le menage; faire le menage; fais du menage; grand menage; menage; petit menage; menage du pc; menage dans l ordi; menage sur le pc'
        'game'          = 'mode jeu; routine jeu; mode gaming; mode gamer'
        'prepare'       = 'prepar(e|er|es|ez)'
        'play'          = 'jouer; jeu; jeux; gaming'
        'evening'       = 'routine du soir; eteins tout'
        'good-night'    = 'bonne nuit'
        'to-sleep'      = 'dormir; nuit; coucher; dodo'
        'install'       = 'installe toi; installer l app; recherche windows; cree un raccourci; cree moi un raccourci; fais un raccourci; fais moi un raccourci; mets un raccourci; ajoute un raccourci; raccourci sur le bureau; raccourci de norvane'
        'installe'      = 'install(e|er)'
        'add'           = 'ajout(e|er|es|ez)'
        'start-menu'    = 'demarrer'
    }
    # The forms made from the Lefff (lexicon.ps1): orders, present forms, nouns and
    # phrases join their group (a form it already has is counted once by the lexicon).
    # Participles are kept apart (Get-CommandDoneWordGroups).
    $generated = Get-CommandLexiconForms
    foreach ($group in $generated.Keys) {
        $forms = Get-GeneratedOrderForms $generated[$group]
        if ($forms.Count -eq 0) { continue }
        $add = [string]::Join('; ', $forms)
        if ($groups.Contains($group)) { $groups[$group] = $groups[$group] + '; ' + $add } else { $groups[$group] = $add }
    }
    return $groups
}

# A generated group's orders, present forms, nouns and phrases, each once.
function Get-GeneratedOrderForms {
    param($Kinds)
    $forms = [System.Collections.Generic.HashSet[string]]::new()
    foreach ($kind in 'imperative', 'infinitive', 'present', 'noun', 'phrase') {
        if (-not $Kinds.Contains($kind)) { continue }
        foreach ($form in $Kinds[$kind].Split(';')) { [void]$forms.Add($form.Trim()) }
    }
    return , $forms
}

# "<group>-done": the participles that are no order, present form or noun of the group,
# which tell what was done ("rangee", "eteintes") rather than ask for it. Apart from the
# groups, since a participle is no keyword for a typo to stand for: "rangeer" is ranger,
# not rangee.
function Get-CommandDoneWordGroups {
    $done = [ordered]@{}
    $generated = Get-CommandLexiconForms
    foreach ($group in $generated.Keys) {
        $kinds = $generated[$group]
        if (-not $kinds.Contains('participle')) { continue }
        $orders = Get-GeneratedOrderForms $kinds
        $forms = @(foreach ($form in $kinds['participle'].Split(';')) { $form = $form.Trim(); if (-not $orders.Contains($form)) { $form } })
        if ($forms.Count -gt 0) { $done[$group + '-done'] = $forms -join '; ' }
    }
    return $done
}

# What each generated form is: form -> its kinds (imperative, infinitive, present,
# participle, noun, phrase), so that an order ("eteins") is told from a statement ("eteint").
function Get-CommandWordKinds {
    $table = @{}
    $generated = Get-CommandLexiconForms
    foreach ($group in $generated.Keys) {
        $kinds = $generated[$group]
        foreach ($kind in $kinds.Keys) {
            foreach ($form in $kinds[$kind].Split(';')) {
                $form = $form.Trim()
                $list = $table[$form]
                if ($null -eq $list) { $list = [System.Collections.Generic.List[string]]::new(); $table[$form] = $list }
                if (-not $list.Contains($kind)) { $list.Add($kind) }
            }
        }
    }
    return $table
}

# Words that are never read as a typo of a keyword: real words one letter away from one.
function Get-CommandKnownWords {
    return @(
        'orange', 'oranges', 'grange', 'frange', 'rage', 'rance', 'ronge', 'rangs', 'forme', 'formes', 'femme', 'femmes',
        'heureux', 'heureuse', 'montre', 'montres', 'montrer', 'monde', 'tirer', 'tire', 'video', 'videos', 'vieille',
        'vieilles', 'veiller', 'reveil', 'etendre', 'etends', 'etend', 'etendu', 'oeuvre', 'ouvert', 'ouverte', 'outre',
        'mains', 'metro', 'bague', 'brave', 'point', 'pain', 'paint', 'notre', 'votre', 'lange', 'lancer', 'housse',
        'caisse', 'bisse', 'sonne', 'sonner', 'volumineux', 'minute', 'minutes', 'seconde', 'secondes', 'heures', 'jeudi',
        'merde', 'marci', 'salue', 'salle', 'bonsai', 'copain', 'chose', 'chercheur', 'recette', 'drole', 'ecole', 'fermier',
        'termine', 'forte', 'porte', 'ferry', 'quitte', 'quotidien', 'dossiers', 'classe', 'classes', 'tries', 'trois',
        'verre', 'veille', 'vielle', 'meteore', 'metres', 'mettre', 'lettre', 'ranges', 'danger', 'manger', 'banger',
        'trier', 'tirer', 'trie', 'etait', 'eteint', 'atteindre', 'peindre', 'teindre', 'capturer', 'couper', 'souper',
        # Frequent words, so that they are not looked up as typos at all.
        'avec', 'pour', 'dans', 'mais', 'tout', 'tous', 'toute', 'toutes', 'cette', 'comme', 'faire', 'etre', 'avoir',
        'suis', 'sont', 'fait', 'bien', 'quoi', 'elle', 'elles', 'nous', 'vous', 'leur', 'leurs', 'notre', 'votre',
        'sans', 'sous', 'chez', 'vers', 'avant', 'apres', 'depuis', 'encore', 'toujours', 'jamais', 'aussi', 'alors',
        'donc', 'parce', 'quand', 'merci', 'maman', 'papa', 'appeler', 'acheter', 'demain', 'aujourd', 'hier', 'soir',
        'matin', 'midi', 'minuit', 'semaine', 'lundi', 'mardi', 'mercredi', 'vendredi', 'samedi', 'dimanche',
        'fichier', 'fichiers', 'prix', 'recette', 'crepes', 'gateau', 'dentiste', 'medecin', 'rendez', 'travail',
        'maison', 'voiture', 'chien', 'chat', 'chats', 'enfants', 'ecole', 'film', 'films', 'chanson', 'jeux', 'video',
        'quelle', 'quel', 'quels', 'quelles', 'celui', 'celle', 'ceux', 'dire', 'donne', 'donner', 'voir', 'veux', 'peux',
        'peut', 'faut', 'besoin', 'envie', 'temps', 'trop', 'tres', 'peu', 'beaucoup', 'petit', 'grand', 'grande', 'nouveau',
        'nouvelle', 'premier', 'derniere', 'dernier', 'autre', 'autres', 'meme', 'chose', 'choses', 'rien', 'personne',
        'ciel', 'bleu', 'rouge', 'vert', 'noir', 'noirs', 'blanc', 'pomme', 'pommes', 'tarte', 'pain', 'ps5', 'jour',
        'jours', 'heure', 'annee', 'mois', 'ville', 'paris', 'lyon', 'marseille', 'france', 'victor', 'hugo', 'truc',
        'machin', 'blabla', 'blablabla', 'salon', 'cuisine', 'moment', 'suite', 'mode', 'page', 'site', 'sites', 'appli',
        'applis', 'programme', 'logiciel', 'internet', 'musique', 'photos', 'disque', 'place', 'windows', 'norvane',
        'chrome', 'firefox', 'edge', 'word', 'excel', 'outlook', 'teams', 'zoom', 'steam', 'vide', 'vider', 'videz',
        'font', 'fait', 'fais', 'faites', 'donc', 'voila', 'cela', 'ceci', 'quoi', 'fort', 'genre', 'juste', 'vraiment'
    ) + @(Get-CommandDoneWords) + @(Get-CommandLexiconKnownWords)
}

# The participles of the done groups, words of their own: "triee" is no typo of "trie".
function Get-CommandDoneWords {
    $done = Get-CommandDoneWordGroups
    return @(foreach ($group in $done.Keys) { foreach ($form in $done[$group].Split(';')) { $form.Trim() } })
}
