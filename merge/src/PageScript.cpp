// The fleet page's style sheet and script, inline in the page and named by their digests.
#include "PageScript.h"

namespace merge {

// The page's style and script, each named by its digest in the Content-Security-Policy, so
// that no other style or script (nor any inline handler) can run, whatever a report holds.
const char kPageStyle[] =
    "body{font:14px/1.45 'Segoe UI',system-ui,Arial,sans-serif;margin:24px;color:#1f2328;"
    "background:#fff}"
    "h1{font-size:22px;margin:0 0 2px}"
    "h2{font-size:17px;margin:28px 0 8px;padding-bottom:3px;border-bottom:1px solid #d0d7de}"
    ".made,.more,.none,.note{color:#59636e}.made{margin:0 0 14px}"
    ".figures{display:flex;flex-wrap:wrap;gap:6px 28px;list-style:none;padding:0;margin:0 0 10px}"
    ".figures b{font-size:20px}"
    "table{border-collapse:collapse}"
    "th,td{text-align:left;padding:3px 10px;border-bottom:1px solid #e3e6ea;vertical-align:top}"
    "th{background:#f3f5f7;font-weight:600}.n{text-align:right;white-space:nowrap}td time{white-space:nowrap}"
    ".charts{display:flex;flex-wrap:wrap;gap:18px 24px}figure{margin:0}"
    "figcaption{font-weight:600;margin-bottom:4px}"
    "svg text{font:12px 'Segoe UI',system-ui,Arial,sans-serif;fill:#1f2328}"
    "rect{fill:#3d6fb4}rect.low{fill:#c62828}rect.mid{fill:#ef8f00}rect.none{fill:#9aa3ad}"
    "details{margin:6px 0}summary{cursor:pointer}"
    ".sortable th{cursor:pointer;user-select:none}"
    ".sortable th[aria-sort=ascending]::after{content:' \\25B2'}"
    ".sortable th[aria-sort=descending]::after{content:' \\25BC'}"
    "#filter{margin:2px 10px 8px 0;padding:4px 6px;width:22em;font:inherit}"
    "td.drives{white-space:pre-line}";

// Draws the table of all machines from the page's data block (every machine, however many):
// only the rows in view and a little more, more as the page scrolls down, so that a fleet of
// 100,000 is on the screen at once. A click on a header (or Enter on it) sorts every machine
// by that column (again: the other way), by number for memory and drives, else by text; the
// filter box keeps the machines whose row holds its text and says how many of all it shows.
// The table says data-drawn="all" when its first rows are drawn. With scripts off the page
// shows the plain table in its noscript element instead.
const char kPageScript[] =
    "(function(){'use strict';"
    "var place=document.getElementById('all-place'),textBlock=document.getElementById('machine-texts');"
    "if(!place||!textBlock)return;"
    "var texts=JSON.parse(textBlock.textContent),all=[];"
    "Array.prototype.forEach.call(document.querySelectorAll('script.machine-data'),function(s){"
    "Array.prototype.push.apply(all,JSON.parse(s.textContent));});"
    "var order=all.map(function(m,k){return k;}),view=order.slice();"
    "var drawn=0,search=null,sorted=-1,up=true,CHUNK=200;"
    "var table=document.createElement('table'),body=table.createTBody(),head=table.createTHead().insertRow();"
    "table.id='all';table.className='sortable';"
    "var ths=['Machine','OS','Processor','Memory','Drives','Report Time','File'].map(function(h,i){"
    "var th=document.createElement('th');th.textContent=h;if(i===3)th.className='n';th.tabIndex=0;"
    "head.appendChild(th);th.addEventListener('click',function(){sortBy(i);});"
    "th.addEventListener('keydown',function(e){if(e.key==='Enter')sortBy(i);});return th;});"
    "var box=document.createElement('input'),shown=document.createElement('span');"
    "box.type='search';box.id='filter';box.placeholder='Filter: any text of a row';"
    "box.setAttribute('aria-label','Filter the machines');shown.id='shown';shown.className='note';"
    "place.appendChild(box);place.appendChild(shown);place.appendChild(table);"
    "function time(t){return typeof t==='number'?new Date(t*1000).toISOString().slice(0,19)+'Z':t;}"
    "function file(m){return m[8]===1?m[0]+'.txt':m[8];}"
    "function drives(m){return m[5].map(function(d){return d[0]+':'+(d[3]<0?'':' '+d[1]+' free of '+texts[d[2]]+"
    "' ('+Math.floor(d[3]/10)+'.'+d[3]%10+' %)')+texts[d[4]];}).join('\\n');}"
    "function cell(tr,text){var td=tr.insertCell();td.textContent=text;return td;}"
    "function row(m){var tr=document.createElement('tr');cell(tr,m[0]);cell(tr,texts[m[1]]);cell(tr,texts[m[2]]);"
    "var td=cell(tr,texts[m[3]]);td.className='n';td.setAttribute('data-v',m[4]);"
    "td=cell(tr,drives(m));td.className='drives';td.setAttribute('data-v',m[6]);"
    "var t=document.createElement('time'),at=time(m[7]);t.dateTime=at;t.textContent=at;tr.insertCell().appendChild(t);"
    "cell(tr,file(m));return tr;}"
    "function more(){var f=document.createDocumentFragment(),end=Math.min(view.length,drawn+CHUNK);"
    "for(;drawn<end;++drawn)f.appendChild(row(all[view[drawn]]));body.appendChild(f);}"
    "function low(){return window.innerHeight+window.scrollY>=document.documentElement.scrollHeight-1500;}"
    "function draw(){body.textContent='';drawn=0;more();while(drawn<view.length&&low())more();"
    "table.setAttribute('data-drawn','all');}"
    "window.addEventListener('scroll',function(){while(drawn<view.length&&low())more();});"
    "var collator=new Intl.Collator(undefined,{numeric:true,sensitivity:'base'});"
    "function key(m,i){switch(i){case 0:return m[0];case 1:case 2:return texts[m[i]];case 3:return m[4];"
    "case 4:return m[6];case 5:return typeof m[7]==='number'?m[7]:(m[7].charAt(0)==='-'?-Infinity:Infinity);"
    "default:return file(m);}}"
    "function sortBy(i){up=sorted===i?!up:true;sorted=i;var number=i>=3&&i<=5,"
    "keys=all.map(function(m){return key(m,i);});"
    "order.sort(function(a,b){var x=keys[a],y=keys[b],d=number?(x<y?-1:x>y?1:0):collator.compare(x,y);"
    "return(up?d:-d)||a-b;});"
    "ths.forEach(function(th,h){th.setAttribute('aria-sort',h===i?(up?'ascending':'descending'):'none');});"
    "filter();}"
    "function filter(){var q=box.value.toLowerCase();"
    "if(q&&!search)search=all.map(function(m){return[m[0],texts[m[1]],texts[m[2]],texts[m[3]],drives(m),"
    "time(m[7]),file(m)].join('\\n').toLowerCase();});"
    "view=q?order.filter(function(k){return search[k].indexOf(q)>=0;}):order.slice();"
    "shown.textContent=q?view.length+' of '+all.length+' shown':'';draw();}"
    "box.addEventListener('input',filter);draw();})();";

}  // namespace merge
