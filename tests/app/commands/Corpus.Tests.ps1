# Requests written the way French people type them (typos, no accents, capitals, SMS,
# polite forms, long sentences, questions), each with what the user means. They go
# through the real Run-Command and the real agent rules; every action is a recorder, so
# a row fails as soon as a request does anything else: above all, raises a question
# about power, deleting, closing or forgetting that the user never asked for.

BeforeDiscovery {
    # request  =>  what it must do, steps joined by " ; ". The names of the steps:
    #   sort DL|DESK, undo sort, power <action>, power <action> in <seconds>, cancel power,
    #   screenshot, bin, clean, volume up|down, mute, brightness up|down, pc info,
    #   search [query], timer <minutes>, timer <seconds>s [text], reminder HH:mm [text],
    #   cancel timer, close [name], site <key>, app <program>, folder DL|DESK|DOCS|PICS,
    #   note [text], new folder [name], = <calculation>, the replies by name (salut, ça va,
    #   aide, merci, au revoir, blague, heure, date, météo [question], pc lent, google,
    #   moral, compliment, ouvrir ?, réglages ia, statut ia), open question, not understood,
    #   the agent's (plan <title>, ideas, memory, forget, remember [note], settings,
    #   favorite [folder], install, name [name]), and "unsure <word>" for the question asked
    #   before a dangerous action read through a typo.
    $corpus = @'
# Sorting
range mes téléchargements                              => sort DL
Range mes telechargements stp                          => sort DL
tu peux ranger mes fichiers ?                          => sort DL
range mon bureau                                       => sort DESK
RANGE LE BUREAU                                        => sort DESK
trie mes téléchargements                               => sort DL
organise mon bureau stp                                => sort DESK
fais du rangement dans mes telechargements             => sort DL
peux-tu trier mes fichiers s'il te plaît               => sort DL
rangeer mes fichiers                                   => unsure rangeer ; sort DL
annule le rangement                                    => undo sort
annule le tri                                          => undo sort
j'ai mangé une orange                                  => not understood
la grange est pleine                                   => not understood
comment marche la géométrie ?                          => open question
je travaille dans l'industrie                          => not understood
j'ai la rage                                           => not understood
comment ranger mes fichiers ?                          => open question
ne range pas mes fichiers                              => not understood
# Power
éteins le pc                                           => power eteindre
Éteins l'ordinateur                                    => power eteindre
eteint le pc                                           => power eteindre
éteindre le pc stp                                     => power eteindre
tu peux éteindre l'ordi ?                              => power eteindre
est-ce que tu peux éteindre le pc                      => power eteindre
eteinds le pc                                          => power eteindre
etein le pc                                            => unsure etein ; power eteindre
redémarre le pc                                        => power redemarrer
redemarre                                              => power redemarrer
redemare le pc                                         => unsure redemare ; power redemarrer
redémarrer l'ordinateur s'il te plait                  => power redemarrer
mets le pc en veille                                   => power veille
mode veille                                            => power veille
mets en veille stp                                     => power veille
verrouille le pc                                       => power verrouiller
mets le pc en veille dans 10 minutes                   => Say: Je ne sais faire ça que tout de suite : redis-le-moi au bon moment, ou demande-moi un minuteur pour y penser.
verrouille le pc à 18h                                 => Say: Je ne sais faire ça que tout de suite : redis-le-moi au bon moment, ou demande-moi un minuteur pour y penser.
verrouiller l'ordi                                     => power verrouiller
éteins le pc dans 30 minutes                           => power eteindre in 1800
eteins le pc dans une heure                            => power eteindre in 3600
éteins le pc dans 1 h 15                               => power eteindre in 4500
redémarre le pc dans 10 minutes                        => power redemarrer in 600
éteins l'ordi dans un quart d'heure                    => power eteindre in 900
éteins le pc dans 2 heures                             => power eteindre in 7200
cherche comment éteindre le pc                         => search [comment éteindre le pc]
comment éteindre le pc ?                               => open question
pourquoi mon pc s'éteint tout seul                     => open question
n'éteins pas le pc                                     => Say: D'accord, je laisse ton PC allumé.
ne redémarre pas                                       => Say: D'accord, je laisse ton PC allumé.
annule l'extinction                                    => cancel power
annule l'arrêt du pc                                   => cancel power
arrête l'extinction stp                                => cancel power
annule le redémarrage                                  => cancel power
réveille-moi dans 10 minutes                           => timer 10
une vieille chanson                                    => not understood
éteins le son                                          => mute
éteins la lumière                                      => brightness down
il faut étendre le linge                               => not understood
ma femme arrive                                        => not understood
éteins le pc et redémarre                              => power eteindre ; power redemarrer
éteins ou redémarre le pc                              => unsure-choice ; power eteindre
# Screenshot, recycle bin, temporary files
fais une capture d'écran                               => screenshot
capture d'ecran stp                                    => screenshot
prends un screenshot                                   => screenshot
comment faire une capture d'écran ?                    => open question
vide la corbeille                                      => bin
vide la poubelle                                       => bin
vider la corbeille s'il vous plait                     => bin
ouvre la corbeille                                     => bin
nettoie les fichiers temporaires                       => clean
nettoyer les temporaires                               => clean
fais un nettoyage du pc                                => clean
# Volume
monte le volume                                        => volume up
augmente le volume                                     => volume up
augmente le son stp                                    => volume up
monte le son                                           => volume up
mets le son plus fort                                  => volume up
le son est trop bas                                    => volume up
volume à fond                                          => volume to 100
baisse le volume                                       => volume down
baisse le son                                          => volume down
baisse le volume, il est trop fort                     => volume down
diminue le volume stp                                  => volume down
le son est trop fort                                   => volume down
volume plus bas                                        => volume down
moins de volume                                        => volume down
coupe le son                                           => mute
mets en silence                                        => mute
mode muet                                              => mute
comment monter le volume ?                             => open question
# Brightness
monte la luminosité                                    => brightness up
augmente la luminosité stp                             => brightness up
augmente la luminosite                                 => brightness up
luminosité plus forte                                  => brightness up
plus de luminosité                                     => brightness up
baisse la luminosité                                   => brightness down
diminue la luminosite                                  => brightness down
l'écran est trop lumineux, luminosité                  => brightness down
luminosité                                             => brightness down
# PC information
infos du pc                                            => pc info
info pc                                                => pc info
donne moi les informations de mon ordinateur           => pc info
caractéristiques de mon ordi                           => pc info
# Search
Recherche Victor Hugo sur Google                       => search [Victor Hugo]
cherche une recette de crêpes                          => search [recette de crêpes]
Peux-tu chercher le prix d'une PS5 ?                   => search [le prix d'une PS5]
cherche-moi la météo de demain                         => search [la météo de demain]
recherche horaires piscine stp                         => search [horaires piscine]
tu peux me chercher un restaurant italien              => search [restaurant italien]
cherche                                                => search []
cherche range ta chambre                               => search [range ta chambre]
recherche comment redémarrer en mode sans échec       => search [comment redémarrer en mode sans échec]
# Timers and reminders
minuteur 10 minutes                                    => timer 10
minuteur                                               => timer 5
mets un minuteur de 5 minutes                          => timer 5
minuteur de 2 minutes 30                               => timer 150s []
minuteur 90 secondes                                   => timer 90s []
minuteur 1 h 30                                        => timer 90
minuteur d'une heure                                   => timer 60
minuteur un quart d'heure                              => timer 15
minuteur une demi-heure                                => timer 30
minuteur une heure et demie                            => timer 90
minuteur de vingt minutes                              => timer 20
minuteur 45 s                                          => timer 45s []
rappelle-moi dans 10 minutes                           => timer 10
rappelle moi dans 20 min de sortir le gâteau           => timer 1200s [sortir le gâteau]
rappelle-moi d'appeler maman à 18h30                   => reminder 18:30 [appeler maman]
rappelle-moi à 7 h de prendre mes médicaments          => reminder 07:00 [prendre mes médicaments]
rappelle moi a 18:30 d'aller chercher les enfants      => reminder 18:30 [aller chercher les enfants]
rappelle-moi d'éteindre le four à 19h                  => reminder 19:00 [éteindre le four]
rappelle-moi de ranger ma chambre à 17h                => reminder 17:00 [ranger ma chambre]
annule le minuteur                                     => cancel timer
arrête le minuteur                                     => cancel timer
stop le minuteur                                       => cancel timer
annule mon rappel                                      => cancel timer
# Closing a program
ferme chrome                                           => close [chrome]
fermer chrome stp                                      => close [chrome]
ferme discord s'il te plait                            => close [discord]
quitte spotify                                         => close [spotify]
ferme le bloc-notes                                    => close [notepad]
FERME CHROME                                           => close [chrome]
tu peux fermer chrome ?                                => close [chrome]
comment fermer une application ?                       => open question
# Sites and programs
ouvre youtube                                          => site youtube
ouvr youtube                                           => site youtube
Ouvre YouTube stp                                      => site youtube
lance netflix                                          => site netflix
va sur netflix                                         => site netflix
mets moi youtube                                       => site youtube
mets-moi twitch                                        => site twitch
je veux regarder netflix                               => site netflix
ouvre gmail                                            => site gmail
ouvre youtub                                           => site youtube
ouvre la calculatrice                                  => app calc.exe
ouvre la calculette                                    => app calc.exe
lance le bloc-notes                                    => app notepad.exe
ouvre le bloc notes                                    => app notepad.exe
ouvre le gestionnaire des tâches                       => app taskmgr.exe
ouvre le gestionnaire des taches                       => app taskmgr.exe
ouvre les paramètres                                   => app ms-settings:
démarre paint                                          => app mspaint.exe
ouvre le panneau de configuration                      => app control.exe
ouvre mes téléchargements                              => folder DL
ouvre mes telechargement                               => folder DL
ouvre le bureau                                        => folder DESK
ouvre mes documents                                    => folder DOCS
ouvre mes images                                       => folder PICS
ouvre truc                                             => ouvrir ?
ouvre youtube et éteins le pc                          => site youtube ; power eteindre
ouvre spotify puis monte le son                        => site spotify ; volume up
ferme chrome et ouvre youtube                          => close [chrome] ; site youtube
# Time and date
quelle heure est-il                                    => heure
il est quelle heure ?                                  => heure
tu as l'heure ?                                        => heure
je suis heureux                                        => not understood
on est quel jour                                       => date
quelle date on est                                     => date
# AI
réglages IA                                            => réglages ia
active l'ia                                            => réglages ia
tu es une IA ?                                         => statut ia
demande à l'IA Qui est Victor Hugo                     => sans ia
# Conversation
bonjour                                                => salut
Bonjour !                                              => salut
salut toi                                              => salut
slt                                                    => salut
coucou                                                 => salut
bonsoir norvane                                        => salut
ça va ?                                                => ça va
ca va                                                  => ça va
comment vas-tu ?                                       => ça va
ça va pas                                              => moral
je suis triste                                         => moral
je suis fatiguée                                       => moral
qui es-tu                                              => aide
t'es qui                                               => aide
tu fais quoi ?                                         => aide
aide                                                   => aide
aide moi                                               => aide
aide-moi stp                                           => aide
que sais-tu faire                                      => aide
tu peux m'aider ?                                      => aide
comment ça marche                                      => aide
merci                                                  => merci
merci beaucoup                                         => merci
Merci !                                                => merci
c'est gentil merci                                     => merci
au revoir                                              => au revoir
bonne nuit                                             => au revoir
a plus                                                 => au revoir
salut à plus                                           => au revoir
à la prochaine                                         => au revoir
raconte une blague                                     => blague
une blague stp                                         => blague
raconte moi un truc drôle                              => blague
fais-moi rire                                          => blague
tu es génial                                           => compliment
bravo                                                  => compliment
t'es cool                                              => compliment
tu es très utile                                       => compliment
connexion google                                       => google
mon pc rame                                            => pc lent ; pc info
mon ordi est trop lent                                 => pc lent ; pc info
météo à Paris                                          => météo [météo Paris]
meteo                                                  => météo [météo]
quel temps fait-il ?                                   => météo [météo]
# Calculations
combien font 45 x 12                                   => = 45 * 12 = 540
combien fait 3 fois 4                                  => = 3 * 4 = 12
3 fois 4                                               => = 3 * 4 = 12
15 divisé par 3                                        => = 15 / 3 = 5
douze plus sept                                        => = 12 + 7 = 19
combien font vingt moins huit                          => = 20 - 8 = 12
calcule 2 + 2                                          => = 2 + 2 = 4
12,5 + 1                                               => = 12,5 + 1 = 13,5
7 / 2                                                  => = 7 / 2 = 3,5
06-12-34-56-78                                         => not understood
06 12 34 56 78                                         => not understood
combien de fichiers ?                                  => not understood
# Notes and folders
note que le rendez-vous est à 10h                      => note [le rendez-vous est à 10h]
Note : appeler Léa                                     => note [appeler Léa]
prends note que acheter du pain                        => note [acheter du pain]
note que je dois éteindre le pc                        => note [je dois éteindre le pc]
crée un dossier Photos                                 => new folder [Photos]
créer un dossier Vacances 2025                         => new folder [Vacances 2025]
cree dossier Factures                                  => new folder [Factures]
crée un dossier Rangement                              => new folder [Rangement]
# The agent
je m'appelle Léa                                       => name [Léa]
oublie tout                                            => forget
oublie mon prénom                                      => forget
que sais-tu de moi                                     => memory
souviens-toi que le dentiste est jeudi                 => remember [le dentiste est jeudi]
retiens que j'aime le jazz                             => remember [j'aime le jazz]
paramètres                                             => settings
réglages                                               => settings
mon dossier favori est D:\Photos                       => favorite [D:\Photos]
donne-moi une idée                                     => ideas
tu me conseilles quoi                                  => ideas
fais le ménage                                         => plan ménage complet
mode jeu                                               => plan préparer ton PC pour jouer
prépare mon pc pour jouer                              => plan préparer ton PC pour jouer
prépare le dîner pour jeudi                            => not understood
éteins tout                                            => plan routine du soir
prépare le pc pour dormir                              => plan routine du soir
range et nettoie                                       => plan ranger + nettoyer
nettoie puis range                                     => plan ranger + nettoyer
installe-toi                                           => install
# Long sentences, SMS style, capitals
bonjour norvane, est-ce que tu pourrais ranger mes téléchargements s'il te plaît, c'est le bazar => sort DL
slt tu pe ouvrir youtube stp                           => site youtube
STP MONTE LE SON                                       => volume up
jsuis fatigué                                          => not understood
dis moi quelle heure il est                            => heure
je voudrais que tu éteignes le pc dans 30 minutes     => power eteindre in 1800
peux tu mettre un minuteur de 3 minutes pour les pâtes => timer 3
merci de fermer discord                                => close [discord]
le son est vraiment trop fort, baisse le               => volume down
tu peux baisser un peu la luminosité ?                 => brightness down little
ouvre youtube puis lance spotify                       => site youtube ; site spotify
j'aimerais que tu vides la corbeille                   => bin
mon pc s'éteint tout seul                              => not understood
l'écran s'est éteint                                   => not understood
pourquoi mon ordi redémarre tout le temps ?            => open question
est-ce que le pc est éteint ?                          => open question
quelle est la luminosité ?                             => open question
c'est quoi la corbeille ?                              => open question
je cherche un bon film                                 => search [bon film]
Ouvre Netflix Stp                                      => site netflix
ouvre netflx                                           => site netflix
ouvre spotfy                                           => site spotify
lance discrod                                          => site discord
minutteur 5 minutes                                    => timer 5
vide la corbeile                                       => unsure corbeile ; bin
ferm chrome                                            => unsure ferm ; close [chrome]
recherhce recette de crêpes                            => search [recette de crêpes]
redemarer le pc dans 5 minutes                         => unsure redemarer ; power redemarrer in 300
verouille le pc                                        => unsure verouille ; power verrouiller
capture decran                                         => screenshot
nettoi les temporaires                                 => clean
blage                                                  => blague
bonjoure                                               => salut
merciii                                                => not understood
ça va ou quoi                                          => ça va
# Everything else
youtube                                                => site youtube
blabla                                                 => not understood
pourquoi le ciel est bleu                              => open question
oui                                                    => not understood
'@
    $script:CorpusRows = @(foreach ($line in ($corpus -split "`n")) {
            $line = $line.TrimEnd("`r")
            if (-not $line.Trim() -or $line.StartsWith('#')) { continue }
            $at = $line.LastIndexOf('=>')
            @{ Req = $line.Substring(0, $at).Trim(); Expect = $line.Substring($at + 2).Trim() }
        })
}

BeforeAll {
    . "$PSScriptRoot/../fixtures/commands/Standins.ps1"
    # The real agent rules; what they do is recorded.
    ${function:Try-AgentCommand} = $script:RealTryAgentCommand
    $script:Root = New-TestHome

    . "$PSScriptRoot/../fixtures/commands/CorpusHarness.ps1"
}

AfterAll { Remove-Item -LiteralPath $script:Root -Recurse -Force -ErrorAction SilentlyContinue }

Describe 'Requests as people type them' {
    BeforeEach { Reset-Standins; $script:ChoiceAsked = $false }

    It '« <Req> » does <Expect>' -ForEach $script:CorpusRows {
        Run-Command $Req
        # "statut ia" is the status bubble alone, the help bubble keeps its own name.
        $got = Get-CorpusSteps
        if ($Expect -eq 'statut ia') { @(Get-Reactions) | Should -Be @('Say-AIStatus'); return }
        $got | Should -BeExactly $Expect
    }
}
